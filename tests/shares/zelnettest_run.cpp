#include "tests/shares/zelnettest_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/shares/system.h"

namespace shares {
namespace {

using Clock = std::chrono::steady_clock;

void Deliver(std::string& pending, const RunOptions& options, pid_t pid,
             RunResult& result) {
  for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
    const std::string text = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (const std::optional<LogLine> line = ParseJsonLine(text)) {
      result.lines.push_back(*line);
      if (options.on_line) options.on_line(*line, pid);
    } else {
      result.unparsed.push_back(text);
    }
  }
}

}  // namespace

const std::string& ZelnettestPath() {
  static const std::string path = ZEL_NETTEST_PATH;
  return path;
}

RunResult RunZelnettest(const std::string& test, const std::string& folder,
                        const RunOptions& options) {
  RunResult result;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
  SpawnOptions spawn;
  spawn.stdout_fd = pipe_fds[1];
  spawn.env_overrides = options.env_overrides;
  spawn.in_child = options.in_child;
  const std::string program =
      options.program.empty() ? ZelnettestPath() : options.program;
  const auto start = Clock::now();
  const pid_t pid = Spawn({program, "--json", test, folder}, spawn);
  ::close(pipe_fds[1]);

  const auto deadline = start + options.limit;
  std::string pending;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd wait_for{pipe_fds[0], POLLIN, 0};
    if (::poll(&wait_for, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    Deliver(pending, options, pid, result);
  }
  ::close(pipe_fds[0]);
  if (!pending.empty()) result.unparsed.push_back(pending);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!result.timed_out && WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace shares
