// Two runs in one shared folder at once. While verify reads back what it
// wrote, the file stays held: another run through the same client finds it
// busy (flock holds between processes on one mount). Locks do not reach
// from one client to another, so a run through a second client empties the
// file and writes its own units; verify then names that run rather than
// reporting lost data.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "netwrite/run_tally.h"
#include "netwrite/verify_log.h"
#include "netwrite/verify_run.h"
#include "tests/netwrite/run_at_first_close.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/verdicts.h"

namespace shares {
namespace {

using netwrite_test::RunAtFirstClose;

// The run id of a --json run's {"result"} object, empty if there is none.
std::string ResultRunId(const RunResult& run) {
  const std::string key = "\"run_id\": \"";
  for (const std::string& line : run.unparsed) {
    if (line.rfind("{\"result\": ", 0) != 0) continue;
    const std::size_t at = line.find(key);
    if (at != std::string::npos) return line.substr(at + key.size(), 16);
  }
  return std::string();
}

class VerifyHoldTest : public ShareTest {
 protected:
  // A verify run through this machine's client, with `second` run the
  // moment the first file's written handle closes.
  netwrite::RunTally VerifyWith(const std::function<void()>& second) {
    RunAtFirstClose api(second);
    netwrite::RunTally tally;
    const std::string folder = MountedShare("public");
    netwrite::RunVerifyTest(std::u16string(folder.begin(), folder.end()), api,
                            tally);
    return tally;
  }
};

TEST_F(VerifyHoldTest, RunThroughTheSameClientFindsTheFileBusy) {
  RunResult second;
  const netwrite::RunTally first = VerifyWith(
      [&] { second = RunZelnettest("verify", MountedShare("public")); });

  // The second run finds the files held before it creates anything, and
  // ends untested with the status for a folder that another run holds.
  EXPECT_EQ(second.exit_code, 6);
  EXPECT_TRUE(second.lines.empty());
  const bool untested = std::any_of(
      second.unparsed.begin(), second.unparsed.end(),
      [](const std::string& line) {
        return line.rfind("{\"result\": ", 0) == 0 &&
               line.find("\"verdict\": \"untested\", \"exit_status\": 6") !=
                   std::string::npos;
      });
  EXPECT_TRUE(untested) << testing::PrintToString(second.unparsed);
  ASSERT_EQ(first.files().size(), 2u);
  for (const netwrite::FileTally& file : first.files()) {
    EXPECT_TRUE(test_support::IsIntact(file)) << file.file_name;
  }
}

TEST_F(VerifyHoldTest, RunThroughAnotherClientIsNamed) {
  const SmbnetfsMount other(scratch_.Folder("other-client"));
  if (!other.problem().empty()) GTEST_SKIP() << other.problem();
  const std::string other_folder =
      other.path() + "/" + server_->HostName() + "/public";
  RunResult second;
  const netwrite::RunTally first =
      VerifyWith([&] { second = RunZelnettest("verify", other_folder); });

  EXPECT_EQ(second.exit_code, 0);
  const std::string second_id = ResultRunId(second);
  ASSERT_EQ(second_id.size(), 16u);
  ASSERT_EQ(first.files().size(), 2u);
  const netwrite::FileTally& overwritten = first.files()[0];
  ASSERT_TRUE(overwritten.finding.overwritten_by);
  EXPECT_EQ(netwrite::RunIdText(*overwritten.finding.overwritten_by),
            second_id);
  EXPECT_EQ(netwrite::FileVerdict(overwritten, netwrite::TestKind::kVerify),
            netwrite::Verdict::kUntested);
  EXPECT_TRUE(test_support::IsIntact(first.files()[1]));
}

}  // namespace
}  // namespace shares
