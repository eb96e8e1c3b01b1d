// A test file that another process holds open with the same exclusive lock
// the tool takes (another run of the same folder): the run says so and ends
// with exit status 6 before it begins, and touches no test file: the held
// one keeps its content, the other one is not created.
#include <gtest/gtest.h>

#include <string>

#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"

namespace shares {

namespace {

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

TEST_P(HeldFileTest, RunEndsBeforeItTouchesAnyTestFile) {
  std::string content;
  for (int i = 0; i < 100; ++i) content += "held by another process\n";
  ASSERT_TRUE(WriteFile(real_folder_ + "/zeltest0.txt", content, 0666));
  std::optional<RunResult> run;
  {
    const FileHolder holder(folder_ + "/zeltest0.txt");
    ASSERT_EQ(holder.problem(), "");
    run = RunZelnettest(GetParam().test, folder_);
  }

  EXPECT_EQ(run->exit_code, 6);
  EXPECT_TRUE(run->lines.empty()) << run->lines.size() << " lines logged";
  ASSERT_EQ(run->unparsed.size(), 1u);
  EXPECT_NE(run->unparsed[0].find("\"verdict\": \"untested\", "
                                  "\"exit_status\": 6}}"),
            std::string::npos)
      << run->unparsed[0];
  EXPECT_EQ(ReadFile(real_folder_ + "/zeltest0.txt"), content);
  EXPECT_EQ(FileSizeOf(real_folder_ + "/zeltest1.txt"), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Places, HeldFileTest,
    testing::Values(HeldCase{"WriteLocal", "write", false},
                    HeldCase{"LimitLocal", "limit", false},
                    HeldCase{"WriteShare", "write", true},
                    HeldCase{"LimitShare", "limit", true},
                    HeldCase{"VerifyShare", "verify", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shares
