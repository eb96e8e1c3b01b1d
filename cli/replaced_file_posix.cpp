#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "cli/replaced_file.h"
#include "cli/standard_streams.h"

namespace cli {
namespace {

constexpr char kNotRegular[] = "not a regular file";
constexpr char kTestFile[] = "it is one of the test files of this run";

// A symbolic link stays and its target is replaced, as writing through the
// link would; any other existing name keeps its path.
std::string FinalPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// Two names of one file: the same file when both exist, else the same
// path once links, "." and ".." are resolved (a test file that the run is
// yet to create).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat a_info, b_info;
  if (::stat(a.c_str(), &a_info) == 0 && ::stat(b.c_str(), &b_info) == 0) {
    return a_info.st_dev == b_info.st_dev && a_info.st_ino == b_info.st_ino;
  }
  std::error_code error;
  const std::filesystem::path a_path =
      std::filesystem::weakly_canonical(a, error);
  if (error) return false;
  const std::filesystem::path b_path =
      std::filesystem::weakly_canonical(b, error);
  return !error && a_path == b_path;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the path's last part is a test file's name, in any case (a share
// may not tell names apart by case); the run names its test files with "\"
// or "/" before the name.
bool NamedAsATestFile(const std::string& path,
                      const std::vector<std::string>& test_files) {
  const std::string base = BaseOf(path);
  for (const std::string& name : test_files) {
    const std::string test_base = name.substr(name.find_last_of("\\/") + 1);
    if (::strcasecmp(base.c_str(), test_base.c_str()) == 0) return true;
  }
  return false;
}

bool IsTestFile(netwrite::FileApi& api, const std::string& path,
                const std::vector<std::string>& test_files) {
  // The content takes the path's name by a rename, which replaces that
  // name and no other file (a link of another name to a test file leaves
  // it alone), so only a test file's name can be one. The share is asked
  // about its test files only then: before the run its time limit is not
  // running yet, and a share that hangs would hold the run there.
  if (!NamedAsATestFile(path, test_files)) return false;
  for (const std::string& name : test_files) {
    const std::optional<std::string> test_path = api.SystemPath(name);
    if (test_path && SameFile(path, *test_path)) return true;
  }
  return false;
}

// The mode a new file of that name would get, or the old file's.
mode_t NewFileMode(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string ReplacedFile::Open(netwrite::FileApi& api, const std::string& name,
                               const std::vector<std::string>& test_files) {
  const std::optional<std::string> path = api.SystemPath(name);
  if (!path) return ErrorText(ENOENT);
  struct stat info;
  if (::stat(path->c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return kNotRegular;
  final_path_ = FinalPath(*path);
  if (IsTestFile(api, final_path_, test_files)) return kTestFile;
  // A hidden name, so that a listing of the folder during the run does not
  // show a half file.
  std::string temp =
      FolderOf(final_path_) + "/." + BaseOf(final_path_) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return ErrorText(errno);
  ::fchmod(fd, NewFileMode(final_path_));
  fd_ = fd;
  temp_path_ = temp;
  RemoveWhenEndedBySignal(temp_path_.c_str());
  return std::string();
}

std::string ReplacedFile::MoveOverFinal() {
  if (std::rename(temp_path_.c_str(), final_path_.c_str()) == 0) return "";
  return ErrorText(errno);
}

void ReplacedFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (temp_path_.empty()) return;
  KeepWhenEndedBySignal(temp_path_.c_str());
  ::unlink(temp_path_.c_str());
  temp_path_.clear();
}

}  // namespace cli
