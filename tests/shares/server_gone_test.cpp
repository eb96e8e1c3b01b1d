// The server goes away in the middle of a limit test: the failures are
// logged, the run goes on to the next file and ends, within the client's
// own time-out.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "tests/shares/share_fixture.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/child_process.h"
#include "tests/support/expected_log.h"

namespace shares {

using zel_test::ExpectedLog;
using zel_test::kLimitUnit;
using zel_test::LogLine;
using zel_test::SameLog;

namespace {

using Clock = std::chrono::steady_clock;

const std::string kLost = "Error 5: Input/output error";
// The block after whose announcement the server is stopped.
constexpr std::int32_t kStopAtBlock = 512;
// smbnetfs is configured with a 10 s reply time-out; a write on a lost
// connection fails after about 2 s here.
constexpr double kClientTimeoutSeconds = 10;

TEST_F(ShareTest, ServerStoppedDuringLimitTest) {
  const std::string announce =
      "Writing block (" + std::to_string(kStopAtBlock * kLimitUnit) + ")";
  bool stopped = false;
  Clock::time_point resumed;
  RunOptions options;
  // The run is paused while the server stops, so that the server is gone
  // for certain before the next write, whatever the timing.
  options.on_line = [&](const LogLine& line, pid_t pid) {
    if (stopped || line.text != announce) return;
    stopped = true;
    ::kill(pid, SIGSTOP);
    zel_test::WaitUntilStopped(pid);
    EXPECT_TRUE(server_->Stop());
    resumed = Clock::now();
    ::kill(pid, SIGCONT);
  };

  const RunResult run = RunZelnettest("limit", MountedShare("public"), options);
  const double after_stop =
      std::chrono::duration<double>(Clock::now() - resumed).count();

  ASSERT_TRUE(stopped) << "the run never reached block " << kStopAtBlock;
  // The block that met the lost server: the first failed one.
  std::int32_t failed_block = 0;
  for (std::size_t i = 0; i + 1 < run.lines.size(); ++i) {
    if (run.lines[i + 1].text.rfind("Block write failed.", 0) == 0) {
      failed_block = std::stoi(run.lines[i].text.substr(15)) / kLimitUnit;
      break;
    }
  }
  ASSERT_GE(failed_block, kStopAtBlock);
  ExpectedLog expected;
  expected.Created(0).LimitBlocksUpTo(failed_block - 1);
  expected.Failed(failed_block * kLimitUnit, -1, kLost);
  expected.NotCreated(1, kLost);
  EXPECT_TRUE(SameLog(run.lines, expected.lines()));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_FALSE(run.timed_out);
  EXPECT_LT(after_stop, kClientTimeoutSeconds + 5);
}

}  // namespace
}  // namespace shares
