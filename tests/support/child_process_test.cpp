// The runner of child processes, on the shell: what a child gets, what
// comes back from it, and how its end is told.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zel_test {
namespace {

RunResult Shell(const std::string& script, const RunOptions& options = {}) {
  return zel_test::Run({"sh", "-c", script}, options);
}

TEST(RunTest, OutputAndErrorApartAndTheExitCode) {
  const RunResult run = Shell("echo out; echo err >&2; exit 3");
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.out, "out\n");
  EXPECT_EQ(run.err, "err\n");
  EXPECT_EQ(run.ExitCode(), 3);
  EXPECT_EQ(run.ShellStatus(), 3);
}

TEST(RunTest, SignalEndsAsNoExitCodeAndAsTheShellShowsIt) {
  const RunResult run = Shell("kill -TERM $$");
  EXPECT_EQ(run.ExitCode(), -1);
  EXPECT_EQ(run.ShellStatus(), 128 + SIGTERM);
  EXPECT_FALSE(run.timed_out);
}

TEST(RunTest, ProgramThatDoesNotExistSaysSoAndExits127) {
  const RunResult run = zel_test::Run({"/nonexistent/program"});
  EXPECT_EQ(run.ExitCode(), 127);
  EXPECT_NE(run.err.find("/nonexistent/program: No such file"),
            std::string::npos)
      << run.err;
}

TEST(RunTest, StdinTextIsReadToItsEnd) {
  RunOptions options;
  options.stdin_text = "first\nsecond";
  EXPECT_EQ(Shell("cat", options).out, "first\nsecond");
}

TEST(RunTest, EnvironmentOverridesReplaceAddAndRemove) {
  ::setenv("ZEL_SUPPORT_KEPT", "kept", 1);
  ::setenv("ZEL_SUPPORT_GONE", "there", 1);
  ::setenv("ZEL_SUPPORT_CHANGED", "old", 1);
  RunOptions options;
  options.spawn.env_overrides = {"ZEL_SUPPORT_CHANGED=new",
                                 "ZEL_SUPPORT_ADDED=added", "ZEL_SUPPORT_GONE"};
  const RunResult run = Shell(
      "echo $ZEL_SUPPORT_KEPT $ZEL_SUPPORT_CHANGED $ZEL_SUPPORT_ADDED "
      "${ZEL_SUPPORT_GONE-unset}",
      options);
  EXPECT_EQ(run.out, "kept new added unset\n");
}

TEST(RunTest, LinesArriveWhileTheChildRuns) {
  // The child waits for the file the callback makes after the first line:
  // the line came before the child's end.
  const std::string flag =
      "/tmp/zel-support-flag-" + std::to_string(::getpid());
  std::vector<std::string> lines;
  pid_t seen_pid = -1;
  RunOptions options;
  options.limit = std::chrono::seconds(20);
  options.on_stdout_line = [&](const std::string& line, pid_t pid) {
    lines.push_back(line);
    seen_pid = pid;
    if (line == "first") ::close(::creat(flag.c_str(), 0600));
  };
  const RunResult run = Shell("echo first; while [ ! -e " + flag +
                                  " ]; do sleep 0.01; done; printf 'second\\n"
                                  "third'",
                              options);
  ::unlink(flag.c_str());
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
  EXPECT_GT(seen_pid, 0);
  EXPECT_EQ(run.out, "first\nsecond\nthird");
}

TEST(RunTest, ChildBeyondTheLimitIsKilledAndTimedOut) {
  RunOptions options;
  options.limit = std::chrono::milliseconds(200);
  const RunResult run = Shell("exec sleep 30", options);
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.ExitCode(), -1);
  EXPECT_LT(run.seconds, 20);
}

TEST(RunTest, TerminalOutputIsATerminalAndTheControllingOne) {
  RunOptions options;
  options.stdout_on_terminal = true;
  const RunResult run = Shell("test -t 1 && test -t 0 && echo tty", options);
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  EXPECT_EQ(run.out, "tty\r\n");  // the terminal turns \n into \r\n
}

TEST(RunTest, ClosedAndUncapturedStreams) {
  RunOptions options;
  options.capture_stdout = false;
  options.spawn.stdout_fd = kClosed;
  // A closed standard output fails the write (EBADF).
  const RunResult run = Shell("echo lost || echo failed >&2", options);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("failed"), std::string::npos) << run.err;
}

TEST(RunTest, AddressSpaceLimitApplies) {
  RunOptions options;
  options.spawn.address_space = 64 << 20;
  const RunResult run = Shell("ulimit -v", options);
  EXPECT_EQ(run.out, "65536\n");
}

TEST(SpawnTest, WaitsAStoppedChildAndItsEnd) {
  const pid_t pid = Spawn({"sh", "-c", "kill -STOP $$; exit 4"}, {});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitUntilStopped(pid));
  EXPECT_FALSE(WaitFor(pid, std::chrono::milliseconds(50)).has_value());
  ::kill(pid, SIGCONT);
  const int status = WaitForEnd(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4);
}

TEST(SpawnTest, ForkRunningEndsWithTheBodysResult) {
  const pid_t pid = ForkRunning([] { return 7; });
  ASSERT_GT(pid, 0);
  EXPECT_EQ(ShellStatus(WaitForEnd(pid)), 7);
}

TEST(SpawnTest, EndProcessGroupEndsEveryMember) {
  int ready[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  SpawnOptions options;
  options.own_process_group = true;
  options.stdout_fd = ready[1];
  // The line comes once the group and its second member exist.
  const pid_t pid =
      Spawn({"sh", "-c", "sleep 30 & echo ready; exec sleep 30"}, options);
  ::close(ready[1]);
  ASSERT_GT(pid, 0);
  char byte = 0;
  EXPECT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(::kill(-pid, 0), 0) << "the group never formed";
  EXPECT_TRUE(EndProcessGroup(pid, SIGTERM, std::chrono::seconds(5)));
  EXPECT_NE(::kill(-pid, 0), 0);
  ::close(ready[0]);
}

}  // namespace
}  // namespace zel_test
