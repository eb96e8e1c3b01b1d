// Child processes for the tests: started, fed, read and waited for in this
// one place, so that every suite treats a child's output, status and end
// the same way. POSIX only.
#ifndef TESTS_SUPPORT_CHILD_PROCESS_H_
#define TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zel_test {

// What a standard stream of the child is when it is no descriptor of ours.
inline constexpr int kInherit = -1;
inline constexpr int kClosed = -2;

// What a child process is started with.
struct SpawnOptions {
  // NAME=VALUE replaces NAME in this process's environment; a bare NAME
  // removes it.
  std::vector<std::string> env_overrides;
  // The standard streams: a descriptor of ours, kInherit or kClosed.
  int stdin_fd = kInherit;
  int stdout_fd = kInherit;
  int stderr_fd = kInherit;
  // A process group of its own, so that the child and whatever it starts
  // can be ended together.
  bool own_process_group = false;
  // A session of its own with stdin_fd, a terminal, as its controlling
  // terminal.
  bool controlling_terminal = false;
  // SIGPIPE back to its default, as a shell starts a program (a test
  // runner may ignore it).
  bool default_sigpipe = false;
  std::optional<rlim_t> address_space;  // RLIMIT_AS
  // Runs in the child after the streams are set, before exec (a mount
  // namespace, a chroot); it must only make system calls and return false
  // (with errno set) to abort the start.
  std::function<bool()> in_child;
};

// fork + exec of argv[0] (looked up in PATH). Returns the child's id, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options);

// fork, and the child runs `body` and ends with its result. Returns the
// child's id, or -1.
pid_t ForkRunning(const std::function<int()>& body);

// Waits for the child to end, at most `limit`. Returns its wait status, or
// std::nullopt when it is still running afterwards.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit);
// Waits for the child to end, however long it takes; its wait status.
int WaitForEnd(pid_t pid);
// Waits until the child has stopped (SIGSTOP); false when it ended instead.
bool WaitUntilStopped(pid_t pid);

// A wait status as a shell shows it: the exit code, or 128 + the signal.
int ShellStatus(int wait_status);

// Ends a process group that this process started: sends `signal` to the
// group, reaps its members (this process is their subreaper) and escalates
// to SIGKILL after `grace`. Returns true when no member is left.
bool EndProcessGroup(pid_t leader, int signal, std::chrono::milliseconds grace);

// Makes this process the reaper of its orphaned descendants, so that the
// helpers a server forks can be waited for and never outlive the test.
void BecomeSubreaper();

struct RunOptions {
  // The streams that are captured are set by Run.
  SpawnOptions spawn;
  // Given: the child's standard input holds this text and ends after it.
  std::optional<std::string> stdin_text;
  bool capture_stdout = true;
  bool capture_stderr = true;
  // The captured standard output is a pseudo-terminal (also the standard
  // input, unless stdin_text or spawn.stdin_fd says otherwise), as in an
  // interactive shell.
  bool stdout_on_terminal = false;
  // Called with every complete line of standard output the moment it
  // arrives, with the child's id, so that a test can act in mid-run.
  std::function<void(const std::string&, pid_t)> on_stdout_line;
  // A child still running after this is killed and reported as timed out;
  // zero: no limit.
  std::chrono::milliseconds limit{0};
};

struct RunResult {
  bool started = false;
  bool timed_out = false;
  int wait_status = 0;
  std::string out;
  std::string err;
  double seconds = 0;

  // The exit code, or -1 when the child did not start, was killed or timed
  // out.
  int ExitCode() const;
  // ExitCode, but a signal as 128 + its number.
  int ShellStatus() const;
};

// Runs a program to its end, its output captured as asked.
RunResult Run(const std::vector<std::string>& argv,
              const RunOptions& options = {});

}  // namespace zel_test

#endif  // TESTS_SUPPORT_CHILD_PROCESS_H_
