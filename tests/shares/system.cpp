#include "tests/shares/system.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace shares {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollStep = std::chrono::milliseconds(20);

std::vector<std::string> MergedEnvironment(
    const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    const bool replaced = std::any_of(
        overrides.begin(), overrides.end(),
        [&](const auto& o) { return o.substr(0, o.find('=')) == name; });
    if (!replaced) env.push_back(text);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

std::vector<char*> CPointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reports why the child could not start on its standard error, which may
// be the only trace of it.
[[noreturn]] void ChildFailed(const char* what) {
  const char* reason = std::strerror(errno);
  (void)!::write(STDERR_FILENO, what, std::strlen(what));
  (void)!::write(STDERR_FILENO, ": ", 2);
  (void)!::write(STDERR_FILENO, reason, std::strlen(reason));
  (void)!::write(STDERR_FILENO, "\n", 1);
  ::_exit(127);
}

bool IsBelow(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.rfind(folder, 0) == 0 &&
          path[folder.size()] == '/');
}

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(options.env_overrides);
  std::vector<char*> arg_pointers = CPointers(args);
  std::vector<char*> env_pointers = CPointers(env);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;

  if (options.own_process_group && ::setpgid(0, 0) != 0) ChildFailed("setpgid");
  if (options.stdout_fd >= 0 && ::dup2(options.stdout_fd, STDOUT_FILENO) < 0) {
    ChildFailed("dup2");
  }
  if (options.stderr_fd >= 0 && ::dup2(options.stderr_fd, STDERR_FILENO) < 0) {
    ChildFailed("dup2");
  }
  if (options.in_child && !options.in_child()) ChildFailed("child setup");
  ::execvpe(arg_pointers[0], arg_pointers.data(), env_pointers.data());
  ChildFailed(arg_pointers[0]);
}

std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return 0;  // not ours or already reaped
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollStep);
  }
}

bool EndProcessGroup(pid_t leader, int signal,
                     std::chrono::milliseconds grace) {
  if (leader <= 0) return true;
  ::kill(-leader, signal);
  const auto deadline = Clock::now() + grace;
  bool escalated = false;
  for (;;) {
    int status = 0;
    while (::waitpid(-leader, &status, WNOHANG) > 0) {
    }
    if (::kill(-leader, 0) != 0 && errno == ESRCH) return true;
    if (Clock::now() >= deadline) {
      if (escalated) return false;
      ::kill(-leader, SIGKILL);
      escalated = true;
    }
    std::this_thread::sleep_for(kPollStep);
  }
}

void BecomeSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

int RunCommand(const std::vector<std::string>& argv, std::string* output) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  SpawnOptions options;
  options.stdout_fd = pipe_fds[1];
  const pid_t pid = Spawn(argv, options);
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (output != nullptr) *output = text;
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveCommand(const std::string& name) {
  std::string path_list = std::getenv("PATH") ? std::getenv("PATH") : "";
  path_list += ":/usr/sbin:/sbin";
  std::istringstream folders(path_list);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

std::vector<Mount> CurrentMounts() {
  return netwrite::ParseMountTable(ReadFile("/proc/self/mountinfo"));
}

std::optional<Mount> MountAt(const std::string& mount_point) {
  std::optional<Mount> found;
  for (const Mount& mount : CurrentMounts()) {
    if (mount.mount_point == mount_point) found = mount;  // the top one
  }
  return found;
}

bool AnythingMountedUnder(const std::string& folder) {
  const std::vector<Mount> mounts = CurrentMounts();
  return std::any_of(mounts.begin(), mounts.end(), [&](const Mount& mount) {
    return IsBelow(mount.mount_point, folder);
  });
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteFile(const std::string& path, const std::string& content, int mode) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const bool ok = ::write(fd, content.data(), content.size()) ==
                  static_cast<ssize_t>(content.size());
  ::fchmod(fd, mode);
  return ::close(fd) == 0 && ok;
}

std::int64_t FileSizeOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return -1;
  return info.st_size;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

bool ListensOn(pid_t pid, int port) {
  char address[32];
  std::snprintf(address, sizeof address, "0100007F:%04X", port);
  std::istringstream lines(ReadFile("/proc/net/tcp"));
  std::string inode;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid,
        timeout;
    fields >> slot >> local >> remote >> state >> queues >> timer >>
        retransmits >> uid >> timeout;
    if (local == address && state == "0A") fields >> inode;  // 0A: LISTEN
  }
  if (inode.empty()) return false;
  const std::string wanted = "socket:[" + inode + "]";
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (std::filesystem::read_symlink(entry.path(), error).string() == wanted) {
      return true;
    }
  }
  return false;
}

int FreeLocalPort(int preferred) {
  for (const int port : {preferred, 0}) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound =
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (bound) return ntohs(address.sin_port);
  }
  return -1;
}

}  // namespace shares
