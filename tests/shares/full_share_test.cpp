// A folder that fills up during the write test: a 3 MiB tmpfs, once as a
// local folder and once as the folder behind a Samba share.
#include <gtest/gtest.h>

#include <string>

#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/expected_log.h"

namespace shares {

using zel_test::ExpectedLog;
using zel_test::kWriteBlocks;
using zel_test::Log;
using zel_test::SameLog;

namespace {

constexpr char kDiskSize[] = "3m";
constexpr std::int64_t kDiskBytes = 3 << 20;
const std::string kNoSpace = "Error 28: No space left on device";
// A short write sets no error code; the tool clears it before each write.
const std::string kShortWrite = "Error 0: Success";

// How a write run on the full disk ends once its first file has taken all
// the room: the log is `expected` (up to the first file's size check), then
// the second file, none of whose blocks fit and which stays empty as its
// size check expects; the run fails.
void ExpectNoRoomForTheSecondFile(ExpectedLog expected, const RunResult& run,
                                  const std::string& disk) {
  expected.Created(1);
  for (const std::int32_t n : kWriteBlocks) expected.Failed(n, -1, kNoSpace);
  expected.SizeConsistent();
  EXPECT_TRUE(SameLog(run.lines, expected.lines()));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(FileSizeOf(disk + "/zeltest1.txt"), 0);
}

// Blocks 1 KiB and 1 MiB fit; the 2 MiB block fills the disk part-way and
// is reported with the count the system gave; everything after it fails.
TEST(FullLocalFolderTest, BlockThatNoLongerFitsAndTheSizeOnDisk) {
  const std::string missing = LocalPrerequisite();
  if (!missing.empty()) GTEST_SKIP() << missing;
  Scratch scratch;
  const TmpfsMount disk(scratch.path() + "/full", kDiskSize);
  if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();

  const RunResult run = RunZelnettest("write", disk.path());

  // tmpfs fills to the last byte: the 2 MiB block gets what is left after
  // the first two blocks, and the file holds exactly the disk's size.
  constexpr std::int32_t kFirstTwo = 1024 + 1048576;
  constexpr std::int32_t kRoomLeft = kDiskBytes - kFirstTwo;
  ExpectedLog expected;
  expected.Created(0).Written(1024).Written(1048576);
  expected.Failed(2097152, kRoomLeft, kShortWrite);
  expected.Failed(3145728, -1, kNoSpace).Failed(4194304, -1, kNoSpace);
  expected.SizeInconsistent(kFirstTwo, kDiskBytes);
  ExpectNoRoomForTheSecondFile(expected, run, disk.path());
  EXPECT_EQ(FileSizeOf(disk.path() + "/zeltest0.txt"), kDiskBytes);
}

// What the tool logged for one file's blocks, as expected lines: a block
// is either written or failed with the count it reported. The checks below
// pin down which blocks must go which way.
struct BlockOutcome {
  std::int32_t size;
  std::optional<std::int32_t> failed_count;
};

std::vector<BlockOutcome> Outcomes(const Log& lines, std::size_t from) {
  std::vector<BlockOutcome> outcomes;
  const std::string failed = "Block write failed.  BytesWritten: ";
  for (std::size_t i = from; i < lines.size() && outcomes.size() < 5; ++i) {
    if (lines[i].text.rfind("Writing block (", 0) != 0) continue;
    BlockOutcome outcome{kWriteBlocks[outcomes.size()], std::nullopt};
    if (i + 1 < lines.size() && lines[i + 1].text.rfind(failed, 0) == 0) {
      outcome.failed_count = std::stoi(lines[i + 1].text.substr(failed.size()));
    }
    outcomes.push_back(outcome);
  }
  return outcomes;
}

std::int32_t AddBlocks(ExpectedLog& expected,
                       const std::vector<BlockOutcome>& outcomes) {
  std::int32_t total = 0;
  for (const BlockOutcome& block : outcomes) {
    if (!block.failed_count) {
      expected.Written(block.size);
      total += block.size;
    } else {
      const std::int32_t count = *block.failed_count;
      expected.Failed(block.size, count, count < 0 ? kNoSpace : kShortWrite);
    }
  }
  return total;
}

class FullShareTest : public ShareTest {
 protected:
  void SetUp() override {
    if (!LocalPrerequisite().empty()) GTEST_SKIP() << LocalPrerequisite();
    const TmpfsMount& disk = AddShareDisk("full", kDiskSize);
    if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();
    disk_ = disk.path();
    StartShares({{"full", disk_}});
  }

  std::string disk_;
};

// Through the share the client may pass on more than the writes reported
// (it writes in pieces and the server keeps what fitted), so the size check
// must report what the server's folder really holds, above the expected.
TEST_F(FullShareTest, FailedBlocksAndTheSizeTheServerHolds) {
  const RunResult run = RunZelnettest("write", MountedShare("full"));

  const std::vector<BlockOutcome> first = Outcomes(run.lines, 0);
  ASSERT_EQ(first.size(), 5u);
  EXPECT_FALSE(first[0].failed_count) << "1 KiB fits";
  EXPECT_FALSE(first[1].failed_count) << "1 MiB fits";
  EXPECT_TRUE(first[2].failed_count) << "2 MiB does not fit";
  EXPECT_EQ(first[3].failed_count, -1);
  EXPECT_EQ(first[4].failed_count, -1);
  const std::int64_t held = FileSizeOf(disk_ + "/zeltest0.txt");
  EXPECT_LE(held, kDiskBytes);

  ExpectedLog expected;
  expected.Created(0);
  const std::int32_t total = AddBlocks(expected, first);
  EXPECT_GT(held, total);
  expected.SizeInconsistent(total, held);
  ExpectNoRoomForTheSecondFile(expected, run, disk_);
}

}  // namespace
}  // namespace shares
