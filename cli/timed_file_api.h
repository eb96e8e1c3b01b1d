// A file layer that measures how long each write call takes and otherwise
// hands every call to the layer it wraps. The runs never see a difference;
// zelnettest reads the duration to report it next to the block's outcome.
#ifndef CLI_TIMED_FILE_API_H_
#define CLI_TIMED_FILE_API_H_

#include <chrono>
#include <optional>

#include "netwrite/file_api.h"

namespace cli {

class TimedFileApi : public netwrite::FileApi {
 public:
  explicit TimedFileApi(netwrite::FileApi& inner) : inner_(inner) {}

  // The duration of the most recent write call, also of one that raised;
  // std::nullopt when no write was made since the last call of this.
  std::optional<std::chrono::nanoseconds> TakeLastWrite() {
    std::optional<std::chrono::nanoseconds> last = last_write_;
    last_write_.reset();
    return last;
  }

  netwrite::WriteResult Write(netwrite::FileHandle handle,
                              const std::byte* buffer, std::int32_t n) override;

  netwrite::OpenResult CreateTestFile(const std::string& name,
                                      bool no_buffering) override;
  void Rewind(netwrite::FileHandle handle) override;
  netwrite::StepResult Close(netwrite::FileHandle handle) override;
  netwrite::StepResult Flush(netwrite::FileHandle handle) override;
  netwrite::ReadBackResult OpenReadBack(const std::string& name) override;
  netwrite::ReadResult Read(netwrite::FileHandle handle, std::byte* buffer,
                            std::int32_t n) override;
  netwrite::OpenResult OpenExclusiveRead(const std::string& name) override;
  netwrite::SizeResult FileSize(netwrite::FileHandle handle) override;
  std::int32_t LastError() override;
  std::string RawSystemMessage(std::int32_t code) override;
  std::string FullPathName(const std::string& name) override;
  std::string Narrow(std::u16string_view text) override;
  std::u16string Widen(std::string_view text) override;
  std::unique_ptr<std::byte[]> AllocateBlock(std::int32_t n) override;
  netwrite::AlignedBlock AllocateAlignedBlock(std::size_t n,
                                              std::size_t alignment) override;

 private:
  netwrite::FileApi& inner_;
  std::optional<std::chrono::nanoseconds> last_write_;
};

}  // namespace cli

#endif  // CLI_TIMED_FILE_API_H_
