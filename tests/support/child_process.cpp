#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace zel_test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollStep = std::chrono::milliseconds(20);

bool Overrides(const std::string& setting, const std::string& name) {
  return setting.substr(0, setting.find('=')) == name;
}

std::vector<std::string> MergedEnvironment(
    const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    const bool replaced =
        std::any_of(overrides.begin(), overrides.end(),
                    [&](const auto& o) { return Overrides(o, name); });
    if (!replaced) env.push_back(text);
  }
  for (const std::string& setting : overrides) {
    if (setting.find('=') != std::string::npos) env.push_back(setting);
  }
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

void SetStream(int fd, int target) {
  if (fd == kClosed) {
    ::close(target);
  } else if (fd >= 0 && ::dup2(fd, target) < 0) {
    ChildFailed("dup2");
  }
}

// In the child, between fork and exec: system calls only.
void PrepareChild(const SpawnOptions& options) {
  if (options.controlling_terminal) {
    if (::setsid() < 0) ChildFailed("setsid");
  } else if (options.own_process_group && ::setpgid(0, 0) != 0) {
    ChildFailed("setpgid");
  }
  SetStream(options.stdin_fd, STDIN_FILENO);
  SetStream(options.stdout_fd, STDOUT_FILENO);
  SetStream(options.stderr_fd, STDERR_FILENO);
  if (options.controlling_terminal &&
      ::ioctl(STDIN_FILENO, TIOCSCTTY, 0) != 0) {
    ChildFailed("TIOCSCTTY");
  }
  if (options.address_space) {
    const rlimit limit = {*options.address_space, *options.address_space};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ChildFailed("setrlimit");
  }
  if (options.default_sigpipe) ::signal(SIGPIPE, SIG_DFL);
  if (options.in_child && !options.in_child()) ChildFailed("child setup");
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A descriptor that reads as the text and then ends.
int TextAsInput(const std::string& text) {
  const int fd = ::memfd_create("stdin", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (::write(fd, text.data(), text.size()) !=
          static_cast<ssize_t>(text.size()) ||
      ::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The parent's and the child's end of one captured stream.
struct Capture {
  int read_end = -1;
  int child_end = -1;
  std::string* text = nullptr;
  bool by_line = false;  // handed to the line callback as it arrives
};

bool OpenCapture(bool on_terminal, Capture& capture) {
  int fds[2];
  if (on_terminal) {
    if (::openpty(&fds[0], &fds[1], nullptr, nullptr, nullptr) != 0) {
      return false;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  } else if (::pipe2(fds, O_CLOEXEC) != 0) {
    return false;
  }
  capture.read_end = fds[0];
  capture.child_end = fds[1];
  return true;
}

// Hands each complete line after `delivered` to the callback.
void DeliverLines(const RunOptions& options, pid_t pid, const std::string& out,
                  std::size_t& delivered) {
  for (std::size_t end; (end = out.find('\n', delivered)) != std::string::npos;
       delivered = end + 1) {
    options.on_stdout_line(out.substr(delivered, end - delivered), pid);
  }
}

// Reads the captured streams until they end (a terminal's end reads as
// EIO) or the limit passes, and closes them. Returns false when the limit
// passed.
bool Collect(std::vector<Capture> captures, const RunOptions& options,
             pid_t pid, Clock::time_point deadline) {
  std::size_t delivered = 0;
  char buffer[65536];
  while (!captures.empty()) {
    int wait_ms = -1;
    if (options.limit.count() > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - Clock::now());
      if (left.count() <= 0) {
        for (const Capture& capture : captures) ::close(capture.read_end);
        return false;
      }
      wait_ms = static_cast<int>(left.count());
    }
    std::vector<pollfd> polled;
    for (const Capture& capture : captures) {
      polled.push_back({capture.read_end, POLLIN, 0});
    }
    if (::poll(polled.data(), polled.size(), wait_ms) <= 0) continue;
    for (std::size_t i = polled.size(); i-- > 0;) {
      if (polled[i].revents == 0) continue;
      const ssize_t n = ::read(captures[i].read_end, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(captures[i].read_end);
        captures.erase(captures.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      captures[i].text->append(buffer, static_cast<std::size_t>(n));
      if (captures[i].by_line) {
        DeliverLines(options, pid, *captures[i].text, delivered);
      }
    }
  }
  return true;
}

}  // namespace

pid_t ForkRunning(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::_exit(body());
}

pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(options.env_overrides);
  std::vector<char*> arg_pointers = CPointers(args);
  std::vector<char*> env_pointers = CPointers(env);
  return ForkRunning([&]() -> int {
    PrepareChild(options);
    ::execvpe(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    ChildFailed(arg_pointers[0]);
  });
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

int WaitForEnd(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool WaitUntilStopped(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  return WIFSTOPPED(status);
}

int ShellStatus(int wait_status) {
  return WIFEXITED(wait_status)     ? WEXITSTATUS(wait_status)
         : WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status)
                                    : -1;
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

int RunResult::ExitCode() const {
  return started && !timed_out && WIFEXITED(wait_status)
             ? WEXITSTATUS(wait_status)
             : -1;
}

int RunResult::ShellStatus() const {
  return started && !timed_out ? zel_test::ShellStatus(wait_status) : -1;
}

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  SpawnOptions spawn = options.spawn;
  std::vector<Capture> captures;
  captures.reserve(2);
  int input = -1;
  bool ready = true;
  if (options.stdin_text) {
    input = TextAsInput(*options.stdin_text);
    spawn.stdin_fd = input;
    ready = input >= 0;
  }
  if (options.capture_stdout) {
    Capture& out = captures.emplace_back(Capture{
        -1, -1, &result.out, static_cast<bool>(options.on_stdout_line)});
    ready = ready && OpenCapture(options.stdout_on_terminal, out);
    spawn.stdout_fd = out.child_end;
    if (options.stdout_on_terminal && spawn.stdin_fd == kInherit) {
      spawn.stdin_fd = out.child_end;
      spawn.controlling_terminal = true;
    }
  }
  if (options.capture_stderr) {
    Capture& err = captures.emplace_back(Capture{-1, -1, &result.err, false});
    ready = ready && OpenCapture(false, err);
    spawn.stderr_fd = err.child_end;
  }

  const auto start = Clock::now();
  const pid_t pid = ready ? Spawn(argv, spawn) : -1;
  CloseIfOpen(input);
  for (Capture& capture : captures) CloseIfOpen(capture.child_end);
  result.started = pid > 0;
  if (!result.started) {
    for (Capture& capture : captures) CloseIfOpen(capture.read_end);
    return result;
  }
  if (!Collect(captures, options, pid, start + options.limit)) {
    result.timed_out = true;
    ::kill(pid, SIGKILL);
  }
  result.wait_status = WaitForEnd(pid);
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return result;
}

}  // namespace zel_test
