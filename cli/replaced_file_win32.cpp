#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "cli/replaced_file.h"
#include "cli/standard_streams.h"

namespace cli {
namespace {

constexpr char kNotRegular[] = "not a regular file";
constexpr char kTestFile[] = "it is one of the test files of this run";

// Windows compares names without case.
bool IsTestFile(netwrite::FileApi& api, const std::string& path,
                const std::vector<std::string>& test_files) {
  for (const std::string& name : test_files) {
    if (::lstrcmpiA(api.FullPathName(name).c_str(), path.c_str()) == 0) {
      return true;
    }
  }
  return false;
}

// A folder or a device (a console, a pipe) is no file to replace.
bool IsRegularOrAbsent(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::string LastErrorText() {
  return std::system_category().message(static_cast<int>(::GetLastError()));
}

}  // namespace

std::string ReplacedFile::Open(netwrite::FileApi& api, const std::string& name,
                               const std::vector<std::string>& test_files) {
  final_path_ = api.FullPathName(name);
  if (!IsRegularOrAbsent(final_path_)) return kNotRegular;
  if (IsTestFile(api, final_path_, test_files)) return kTestFile;
  const std::string temp =
      final_path_ + "." + std::to_string(::GetCurrentProcessId()) + ".tmp";
  const int fd = ::_open(
      temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
      _S_IREAD | _S_IWRITE);
  if (fd < 0) return ErrorText(errno);
  fd_ = fd;
  temp_path_ = temp;
  return std::string();
}

std::string ReplacedFile::MoveOverFinal() {
  if (::MoveFileExA(temp_path_.c_str(), final_path_.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return "";
  }
  return LastErrorText();
}

void ReplacedFile::Discard() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (temp_path_.empty()) return;
  ::DeleteFileA(temp_path_.c_str());
  temp_path_.clear();
}

}  // namespace cli
