// File systems that refuse unaligned unbuffered writes: ext4 on a loop
// device with 4096-byte logical sectors, where file index 1, opened without
// caching and written from plain heap buffers, sees every block refused
// (file index 0 is untouched by it); and the same with 512-byte sectors, a
// healthy disk that refuses only buffers off a 512-byte boundary, where
// aligned buffers take every size.
//
// The kernel only asks a direct write's buffer to sit on a 512-byte
// boundary (the device's DMA alignment), and a buffer carved from the
// middle of the heap lands on one about once in 32 runs, depending on what
// the process allocated before (even the folder name's length moves it).
// The runs below therefore pin glibc's mmap threshold: every block of
// 128 KiB and more is then a fresh mapping, starting 16 bytes into a page,
// as large heap blocks are everywhere else.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

constexpr char kLargeBlocksMapped[] =
    "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072";

RunResult RunWithUnalignedBlocks(const std::string& test,
                                 const std::string& folder) {
  RunOptions options;
  options.env_overrides = {kLargeBlocksMapped};
  return RunZelnettest(test, folder, options);
}

// zelnettest's output lines, run with `arguments` and large heap blocks as
// fresh mappings; the exit status in `exit_code`.
std::vector<std::string> OutputLines(const std::vector<std::string>& arguments,
                                     int& exit_code) {
  std::vector<std::string> command = {"env", kLargeBlocksMapped,
                                      ZelnettestPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::string output;
  exit_code = RunCommand(command, &output);
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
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

// ext4 with 512-byte sectors: direct I/O wants 512-byte sizes and 512-byte
// buffer addresses (statx says memory 512, offset 512), which every limit
// block size is, so only a buffer's address can make it refuse one.
class HealthyDiskTest : public MountTest<SectorDiskMount> {
 protected:
  void SetUp() override {
    if (zel_test::kAddressSanitizer) GTEST_SKIP() << zel_test::kNoHeapPlacement;
    MountOrSkip({"losetup", "mkfs.ext4"}, scratch_.path() + "/disk.img",
                scratch_.path() + "/disk", 512);
  }
};

const std::string kEverySize =
    "every block size from 512 to 1048576 bytes written in full";

// Which small blocks happen to lie on a 512-byte boundary is the heap's
// luck; every block of 128 KiB and more lies 16 bytes into a page. Whichever
// fails first, the summary blames its buffer's address, not its size, and
// says what to run instead.
TEST_F(HealthyDiskTest, HeapBuffersAreRefusedForWhereTheyLieNotTheirSize) {
  int exit_code = -1;
  const std::vector<std::string> lines =
      OutputLines({"-q", "limit", mount_->path()}, exit_code);
  EXPECT_EQ(exit_code, 1);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Summary: zeltest0.txt (buffered): " + kEverySize);
  const std::regex refused(
      "Summary: zeltest1\\.txt \\(unbuffered\\): (no block written in full|"
      "largest block written in full \\d+ bytes); first failed block (\\d+) "
      "bytes \\(BytesWritten: -1\\), error 22: Invalid argument \\(the "
      "buffer's address is not a multiple of 512 bytes, which the file "
      "system requires of unbuffered writes: the block was refused for where "
      "its buffer lies in memory, not for its size; to test with aligned "
      "buffers, run zelnettest --aligned limit with the same folder\\)");
  std::smatch found;
  ASSERT_TRUE(std::regex_match(lines[1], found, refused)) << lines[1];
  EXPECT_LE(std::stoi(found[2]), 131072);
  EXPECT_NE(lines[2].find("direct I/O alignment 512 bytes (memory 512)"),
            std::string::npos)
      << lines[2];

  const std::vector<std::string> json =
      OutputLines({"--json", "-q", "write", mount_->path()}, exit_code);
  EXPECT_EQ(exit_code, 1);
  ASSERT_EQ(json.size(), 4u);
  EXPECT_NE(json[1].find(R"("buffers": "heap", "buffer_alignment": null)"),
            std::string::npos)
      << json[1];
  EXPECT_NE(json[1].find(R"("failed_buffer_aligned": false)"),
            std::string::npos)
      << json[1];
}

// From buffers aligned as the folder asks, both files take every size, and
// the summary, the JSON and the chart say which buffers those were.
TEST_F(HealthyDiskTest, AlignedBuffersTakeEverySize) {
  const std::string chart = scratch_.path() + "/limit.svg";
  int exit_code = -1;
  const std::vector<std::string> lines = OutputLines(
      {"-q", "--aligned", "--plot", chart, "limit", mount_->path()}, exit_code);
  EXPECT_EQ(exit_code, 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "Summary: zeltest0.txt (buffered, buffers aligned to 512 bytes): " +
                kEverySize);
  EXPECT_EQ(
      lines[1],
      "Summary: zeltest1.txt (unbuffered, buffers aligned to 512 bytes): " +
          kEverySize);
  EXPECT_NE(ReadFile(chart).find("<title>Limit test, aligned buffers: "),
            std::string::npos);

  const std::vector<std::string> json = OutputLines(
      {"--json", "-q", "--aligned", "write", mount_->path()}, exit_code);
  EXPECT_EQ(exit_code, 0);
  ASSERT_EQ(json.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(json[i].find(R"("buffers": "aligned", "buffer_alignment": 512)"),
              std::string::npos)
        << json[i];
    EXPECT_NE(json[i].find(R"("verdict": "passed")"), std::string::npos)
        << json[i];
  }
}

}  // namespace
}  // namespace shares
