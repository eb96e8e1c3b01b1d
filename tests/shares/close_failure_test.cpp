// The write test and the limit test on a folder whose every close fails
// with EIO (the damaging file system's eio-close mode, which keeps the data
// and fails only the flush that close() reports): the error line comes
// right after each file's last block, the summary names the failed close,
// and the exit status is 1. The size check's own read-only close fails
// too, but nothing was written through it, so it is not reported.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/shares/expected_log.h"
#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"

namespace shares {
namespace {

const std::string kIoError = "Error 5: Input/output error";

ExpectedLog WriteLogWithFailedCloses() { return WholeWriteLog(kIoError); }
ExpectedLog LimitLogWithFailedCloses() { return WholeLimitLog(kIoError); }

struct CloseCase {
  const char* test;
  ExpectedLog (*expected)();
};
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.test; }

class CloseFailureTest : public testing::TestWithParam<CloseCase> {
 protected:
  void SetUp() override {
    const std::string missing = LocalPrerequisite();
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(scratch_.problem(), "");
    mount_ = std::make_unique<DamagingMount>(
        "eio-close", scratch_.path() + "/backing", scratch_.path() + "/mnt");
    if (!mount_->problem().empty()) GTEST_SKIP() << mount_->problem();
  }
  void TearDown() override { mount_.reset(); }

  Scratch scratch_;
  std::unique_ptr<DamagingMount> mount_;
};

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
    testing::Values(CloseCase{"write", WriteLogWithFailedCloses},
                    CloseCase{"limit", LimitLogWithFailedCloses}),
    [](const auto& info) { return std::string(info.param.test); });

}  // namespace
}  // namespace shares
