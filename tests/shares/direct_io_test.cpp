// A file system that refuses unaligned unbuffered writes: ext4 on a loop
// device with 4096-byte logical sectors. File index 1, opened without
// caching and written from plain heap buffers, sees every block refused;
// file index 0 is untouched by it.
#include <gtest/gtest.h>

#include <string>

#include "tests/shares/expected_log.h"
#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"

namespace shares {
namespace {

const std::string kRefused = "Error 22: Invalid argument";

class SectorDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = MissingPrerequisite({"losetup", "mkfs.ext4"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(scratch_.problem(), "");
    disk_ = std::make_unique<SectorDiskMount>(scratch_.path() + "/disk.img",
                                              scratch_.path() + "/disk");
    if (!disk_->problem().empty()) GTEST_SKIP() << disk_->problem();
  }
  void TearDown() override { disk_.reset(); }

  Scratch scratch_;
  std::unique_ptr<SectorDiskMount> disk_;
};

TEST_F(SectorDiskTest, WriteTestReportsEveryUnbufferedBlockRefused) {
  const RunResult run = RunZelnettest("write", disk_->path());

  ExpectedLog expected;
  expected.Created(0).AllWriteBlocks().SizeConsistent();
  expected.Created(1);
  for (const std::int32_t n : kWriteBlocks) expected.Failed(n, -1, kRefused);
  expected.SizeConsistent();  // nothing written, nothing expected
  EXPECT_TRUE(SameLog(run.lines, expected.lines()));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(FileSizeOf(disk_->path() + "/zeltest0.txt"), kWriteTotal);
  EXPECT_EQ(FileSizeOf(disk_->path() + "/zeltest1.txt"), 0);
}

TEST_F(SectorDiskTest, LimitTestStopsTheUnbufferedFileAtItsFirstBlock) {
  const RunResult run = RunZelnettest("limit", disk_->path());

  ExpectedLog expected;
  expected.Created(0).LimitBlocksUpTo(kLimitBlocks);
  expected.Created(1).Failed(kLimitUnit, -1, kRefused);
  EXPECT_TRUE(SameLog(run.lines, expected.lines()));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(FileSizeOf(disk_->path() + "/zeltest0.txt"),
            kLimitBlocks * kLimitUnit);
  EXPECT_EQ(FileSizeOf(disk_->path() + "/zeltest1.txt"), 0);
}

}  // namespace
}  // namespace shares
