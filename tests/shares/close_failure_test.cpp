// The write test and the limit test on a folder whose every close fails
// with EIO (the damaging file system's eio-close mode, which keeps the data
// and fails only the flush that close() reports): the error line comes
// right after each file's last block, the summary names the failed close,
// and the exit status is 1. The size check's own read-only close fails
// too, but nothing was written through it, so it is not reported.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/expected_log.h"

namespace shares {

using zel_test::ExpectedLog;
using zel_test::SameLog;
using zel_test::WholeLimitLog;
using zel_test::WholeWriteLog;

namespace {

const std::string kIoError = "Error 5: Input/output error";

ExpectedLog WriteLogWithFailedCloses() { return WholeWriteLog(kIoError); }
ExpectedLog LimitLogWithFailedCloses() { return WholeLimitLog(kIoError); }

struct CloseCase {
  const char* test;
  const char* mode;  // of damaging_fs
  ExpectedLog (*expected)();
};
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.test; }

using CloseFailureTest = DamagingMountTest<CloseCase>;

TEST_P(CloseFailureTest, ErrorLineWhereTheCloseHappensAndInTheSummary) {
  const RunResult run = RunZelnettest(GetParam().test, mount_->path());

  EXPECT_TRUE(SameLog(run.lines, GetParam().expected().lines()));
  EXPECT_EQ(run.exit_code, 1);
  std::string summary;
  EXPECT_EQ(
      RunCommand({ZelnettestPath(), "-q", GetParam().test, mount_->path()},
                 &summary),
      1);
  const std::string named = "; closing failed, error 5: Input/output error\n";
  for (const char* file :
       {"zeltest0.txt (buffered)", "zeltest1.txt (unbuffered)"}) {
    const std::size_t at = summary.find(std::string("Summary: ") + file);
    ASSERT_NE(at, std::string::npos) << summary;
    EXPECT_EQ(
        summary.substr(summary.find('\n', at) + 1 - named.size(), named.size()),
        named)
        << summary;
  }
}

INSTANTIATE_TEST_SUITE_P(
    WriteAndLimit, CloseFailureTest,
    testing::Values(CloseCase{"write", "eio-close", WriteLogWithFailedCloses},
                    CloseCase{"limit", "eio-close", LimitLogWithFailedCloses}),
    [](const auto& info) { return std::string(info.param.test); });

}  // namespace
}  // namespace shares
