#include "tests/cli/zelnettest_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/child_process.h"

namespace cli_test {
namespace {

// The child's own standard output when the test does not read it: -1 when
// it does (kPipe, kTerminal).
int StdoutNotRead(Stdout kind) {
  switch (kind) {
    case Stdout::kFullDevice:
      return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    case Stdout::kClosed:
      return zel_test::kClosed;
    case Stdout::kPipeWithoutReader: {
      // Without a reader from the start: no race with the child's writes.
      int pipe_fds[2] = {-1, -1};
      if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
      ::close(pipe_fds[0]);
      return pipe_fds[1];
    }
    case Stdout::kPipe:
    case Stdout::kTerminal:
      break;
  }
  return -1;
}

}  // namespace

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return text;
}

const char* ProgramPath() {
  const char* other = std::getenv("ZELNETTEST_UNDER_TEST");
  return other != nullptr && *other != '\0' ? other : ZELNETTEST_PATH;
}

Outcome RunZelnettest(const std::vector<std::string>& args, Stdout stdout_kind,
                      const std::vector<std::string>& env, bool close_stdin,
                      rlim_t address_space,
                      const std::vector<std::string>& prefix) {
  zel_test::RunOptions options;
  options.spawn.default_sigpipe = true;  // as a shell starts a program
  options.spawn.env_overrides = {"NO_COLOR"};
  options.spawn.env_overrides.insert(options.spawn.env_overrides.end(),
                                     env.begin(), env.end());
  if (close_stdin) options.spawn.stdin_fd = zel_test::kClosed;
  if (address_space != RLIM_INFINITY) {
    options.spawn.address_space = address_space;
  }
  options.capture_stdout =
      stdout_kind == Stdout::kPipe || stdout_kind == Stdout::kTerminal;
  options.stdout_on_terminal = stdout_kind == Stdout::kTerminal;
  const int not_read = StdoutNotRead(stdout_kind);
  if (!options.capture_stdout) options.spawn.stdout_fd = not_read;

  std::vector<std::string> argv = prefix;
  argv.push_back(ProgramPath());
  argv.insert(argv.end(), args.begin(), args.end());
  const zel_test::RunResult run = zel_test::Run(argv, options);
  if (not_read >= 0) ::close(not_read);
  return Outcome{run.ShellStatus(), run.out, run.err};
}

}  // namespace cli_test
