// A test file that another process holds open with the same exclusive lock
// the tool takes: the creation is refused, the file is neither emptied nor
// written, and the other test file goes ahead.
#include <gtest/gtest.h>

#include <string>

#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/expected_log.h"

namespace shares {

using zel_test::ExpectedLog;
using zel_test::kLimitBlocks;
using zel_test::SameLog;

namespace {

const std::string kBusyText = "Device or resource busy";

struct HeldCase {
  const char* name;
  const char* test;
  bool on_share;
};
// Shown in the test list and in failure messages.
void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class HeldFileTest : public ShareTest,
                     public testing::WithParamInterface<HeldCase> {
 protected:
  void SetUp() override {
    if (GetParam().on_share) {
      StartShares({});
      if (IsSkipped() || HasFatalFailure()) return;
      folder_ = MountedShare("public");
      real_folder_ = public_folder_;
      return;
    }
    if (!LocalPrerequisite().empty()) GTEST_SKIP() << LocalPrerequisite();
    // tmpfs takes unbuffered writes of any alignment, so file index 1 goes
    // through and only the held file fails.
    const TmpfsMount& disk = AddShareDisk("local", "64m");
    if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();
    folder_ = real_folder_ = disk.path();
  }

  std::string folder_;       // as the tool is given it
  std::string real_folder_;  // where the files really are
};

TEST_P(HeldFileTest, CreationRefusedAndTheFileKeptAsItWas) {
  std::string content;
  for (int i = 0; i < 100; ++i) content += "held by another process\n";
  ASSERT_TRUE(WriteFile(real_folder_ + "/zeltest0.txt", content, 0666));
  std::optional<RunResult> run;
  {
    const FileHolder holder(folder_ + "/zeltest0.txt");
    ASSERT_EQ(holder.problem(), "");
    run = RunZelnettest(GetParam().test, folder_);
  }

  const bool write = std::string(GetParam().test) == "write";
  ExpectedLog expected;
  expected.NotCreated(0, "Error 16: " + kBusyText);
  if (write) expected.SizeOpenFailed(folder_ + "/zeltest0.txt", kBusyText);
  expected.Created(1);
  if (write) {
    expected.AllWriteBlocks().SizeConsistent();
  } else {
    expected.LimitBlocksUpTo(kLimitBlocks);
  }
  EXPECT_TRUE(SameLog(run->lines, expected.lines()));
  EXPECT_EQ(run->exit_code, 1);
  EXPECT_EQ(ReadFile(real_folder_ + "/zeltest0.txt"), content);
}

INSTANTIATE_TEST_SUITE_P(Places, HeldFileTest,
                         testing::Values(HeldCase{"WriteLocal", "write", false},
                                         HeldCase{"LimitLocal", "limit", false},
                                         HeldCase{"WriteShare", "write", true},
                                         HeldCase{"LimitShare", "limit", true}),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace shares
