// zelnettest run as a process short of what a process is usually given: a
// closed standard input, an address space too small for its blocks or for
// its output's thread.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "tests/cli/text_lines.h"
#include "tests/cli/zelnettest_process.h"
#include "tests/sanitizers.h"

namespace cli_test {
namespace {

// With standard input closed, descriptor 0 is free; the program fills the
// gap (with the null device) before it opens a file, and a test file that
// got descriptor 0 anyway must not be mistaken for the invalid handle 0.
TEST_F(CliTest, DescriptorZeroIsAUsableHandle) {
  const Outcome run = RunZelnettest({"write", dir_.string()}, Stdout::kPipe, {},
                                    /*close_stdin=*/true);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(LinesBeforeFolder(run.out)[2], "    File created.");
}

// A heap too small for the blocks: the allocation failure is no failure of
// the share, so it ends the run with status 3 and its message, and nothing
// is logged for the block that could not be allocated. The smallest address
// space in which the program starts at all cannot hold the 4 MiB block.
TEST_F(CliTest, BlockThatCannotBeAllocatedEndsTheRunWithStatusThree) {
  if (zel_test::kAddressSanitizer)
    GTEST_SKIP() << zel_test::kNoAddressSpaceLimit;
  constexpr rlim_t kStep = 256 * 1024;
  for (rlim_t limit = 4 * 1024 * 1024; limit <= 64 * 1024 * 1024;
       limit += kStep) {
    const Outcome run = RunZelnettest({"write", dir_.string()}, Stdout::kPipe,
                                      {}, false, limit);
    // Too small to load or to start: exec fails (127), or
    // the output's thread cannot start (3, said as such).
    if (run.status != 0 && run.status != 1 && run.status != 3) continue;
    if (run.err.rfind("zelnettest: cannot start: ", 0) == 0) continue;
    ASSERT_EQ(run.status, 3) << "at " << limit << ": " << run.out;
    EXPECT_EQ(run.err, "zelnettest: std::bad_alloc\n");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back() == "    Block written." ||
                lines.back() == "    File created.")
        << lines.back();
    return;
  }
  FAIL() << "no address space limit let the program start";
}

// An address space too small for the output's thread: the program says so
// and exits with status 3 instead of aborting. Below the range it cannot be
// loaded at all (exec fails: 127), above it the version is printed.
TEST_F(CliTest, OutputThatCannotStartEndsWithStatusThree) {
  if (zel_test::kAddressSanitizer)
    GTEST_SKIP() << zel_test::kNoAddressSpaceLimit;
  constexpr rlim_t kStep = 512 * 1024;
  bool refused = false;
  for (rlim_t limit = 2 * 1024 * 1024; limit <= 32 * 1024 * 1024;
       limit += kStep) {
    const Outcome run =
        RunZelnettest({"--version"}, Stdout::kPipe, {}, false, limit);
    ASSERT_TRUE(run.status == 127 || run.status == 0 || run.status == 3)
        << "at " << limit << ": status " << run.status << " " << run.err;
    if (run.status != 3) continue;
    refused = true;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("zelnettest: cannot start: ", 0), 0u) << run.err;
  }
  EXPECT_TRUE(refused) << "no limit refused the output's thread";
}

}  // namespace
}  // namespace cli_test
