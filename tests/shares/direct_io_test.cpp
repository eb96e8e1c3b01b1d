// A file system that refuses unaligned unbuffered writes: ext4 on a loop
// device with 4096-byte logical sectors. File index 1, opened without
// caching and written from plain heap buffers, sees every block refused;
// file index 0 is untouched by it.
//
// The kernel only asks a direct write's buffer to sit on a 512-byte
// boundary (the device's DMA alignment), and a buffer carved from the
// middle of the heap lands on one about once in 32 runs, depending on what
// the process allocated before (even the folder name's length moves it).
// The runs below therefore pin glibc's mmap threshold: every block of
// 128 KiB and more is then a fresh mapping, starting 16 bytes into a page,
// as large heap blocks are everywhere else.
#include <gtest/gtest.h>

#include <string>

#include "tests/sanitizers.h"
#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/expected_log.h"

namespace shares {

using zel_test::ExpectedLog;
using zel_test::kLimitBlocks;
using zel_test::kLimitUnit;
using zel_test::kWriteBlocks;
using zel_test::kWriteTotal;
using zel_test::SameLog;

namespace {

const std::string kRefused = "Error 22: Invalid argument";

RunResult RunWithUnalignedBlocks(const std::string& test,
                                 const std::string& folder) {
  RunOptions options;
  options.env_overrides = {"GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072"};
  return RunZelnettest(test, folder, options);
}

class SectorDiskTest : public MountTest<SectorDiskMount> {
 protected:
  void SetUp() override {
    if (zel_test::kAddressSanitizer) GTEST_SKIP() << zel_test::kNoHeapPlacement;
    MountOrSkip({"losetup", "mkfs.ext4"}, scratch_.path() + "/disk.img",
                scratch_.path() + "/disk");
  }
};

TEST_F(SectorDiskTest, WriteTestReportsEveryUnbufferedBlockRefused) {
  const RunResult run = RunWithUnalignedBlocks("write", mount_->path());

  ExpectedLog expected;
  expected.Created(0).AllWriteBlocks().SizeConsistent();
  expected.Created(1);
  for (const std::int32_t n : kWriteBlocks) expected.Failed(n, -1, kRefused);
  expected.SizeConsistent();  // nothing written, nothing expected
  EXPECT_TRUE(SameLog(run.lines, expected.lines()));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(FileSizeOf(mount_->path() + "/zeltest0.txt"), kWriteTotal);
  EXPECT_EQ(FileSizeOf(mount_->path() + "/zeltest1.txt"), 0);
}

TEST_F(SectorDiskTest, LimitTestStopsTheUnbufferedFileAtItsFirstBlock) {
  const RunResult run = RunWithUnalignedBlocks("limit", mount_->path());

  ExpectedLog expected;
  expected.Created(0).LimitBlocksUpTo(kLimitBlocks);
  expected.Created(1).Failed(kLimitUnit, -1, kRefused);
  EXPECT_TRUE(SameLog(run.lines, expected.lines()));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(FileSizeOf(mount_->path() + "/zeltest0.txt"),
            kLimitBlocks * kLimitUnit);
  EXPECT_EQ(FileSizeOf(mount_->path() + "/zeltest1.txt"), 0);
}

}  // namespace
}  // namespace shares
