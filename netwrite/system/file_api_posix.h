// The file layer on POSIX systems. Exposed as a class (not only through
// MakeSystemFileApi) so that tests can point it at a mount table of their
// own.
#ifndef NETWRITE_SYSTEM_FILE_API_POSIX_H_
#define NETWRITE_SYSTEM_FILE_API_POSIX_H_

#include <optional>
#include <string>

#include "netwrite/system/file_api.h"

namespace netwrite {

// The error code of a file call given a UNC name that no mounted share
// serves: one without a share part, or whose server or share no mount
// shows. No errno says "this share is not mounted" (ENOENT would read as a
// missing folder on a mounted share), so the layer has a code of its own,
// beyond the kernel's error numbers (which end at 4095): 4096 plus 53,
// Windows' code for the same case. RawSystemMessage gives its text.
inline constexpr std::int32_t kNetworkPathNotFound = 4096 + 53;

class PosixFileApi : public FileApi {
 public:
  explicit PosixFileApi(std::string mount_table_path = "/proc/self/mountinfo")
      : mount_table_path_(std::move(mount_table_path)) {}

  OpenResult CreateTestFile(const std::string& name,
                            bool no_buffering) override;
  OpenResult CreateHeldTestFile(const std::string& name,
                                bool no_buffering) override;
  WriteResult Write(FileHandle handle, const std::byte* buffer,
                    std::int32_t n) override;
  void Rewind(FileHandle handle) override;
  StepResult Close(FileHandle handle) override;
  StepResult Flush(FileHandle handle) override;
  ReadBackResult OpenReadBack(const std::string& name) override;
  ReadBackResult OpenToCheck(const std::string& name) override;
  ReadBackResult OpenHeldReadBack(const std::string& name,
                                  FileHandle writer) override;
  ReadResult Read(FileHandle handle, std::byte* buffer,
                  std::int32_t n) override;
  OpenResult OpenExclusiveRead(const std::string& name) override;
  SizeResult FileSize(FileHandle handle) override;
  std::optional<std::uint32_t> DirectIoMemoryAlignment(
      FileHandle handle) override;
  std::int32_t LastError() override;
  std::string RawSystemMessage(std::int32_t code) override;
  std::string FullPathName(const std::string& name) override;
  std::string Narrow(std::u16string_view text) override;
  std::u16string Widen(std::string_view text) override;

  // The path the system is given for a file's name, or std::nullopt for a
  // UNC name that no mounted share serves (a file's UNC name needs a
  // server, a share and a file name).
  std::optional<std::string> SystemPath(const std::string& name) const;
  // The same for a folder's name, which may name a share's root
  // (\\server\share, with or without a closing separator).
  std::optional<std::string> SystemFolderPath(const std::string& name) const;

 private:
  // Opens `name` read-only to read it back, locked by `lock`.
  template <typename LockFunction>
  ReadBackResult OpenToReadBack(const std::string& name, LockFunction lock);

  std::string mount_table_path_;
};

}  // namespace netwrite

#endif  // NETWRITE_SYSTEM_FILE_API_POSIX_H_
