// The three tests on a WebDAV share through davfs2, a client that keeps
// written files in its own cache and uploads them after the close: on a
// location that takes every upload, and on one that refuses uploads over
// 4 MiB, where the client's close still succeeds and the files never reach
// the server. What the server's disk holds is read after the unmount,
// which waits for the client's pending uploads.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/expected_log.h"

namespace shares {

using zel_test::ExpectedLog;
using zel_test::kLimitBlocks;
using zel_test::kLimitUnit;
using zel_test::kWriteTotal;
using zel_test::SameLog;
using zel_test::WholeLimitLog;
using zel_test::WholeWriteLog;

namespace {

constexpr const char* kTestFiles[] = {"zeltest0.txt", "zeltest1.txt"};

struct UnlimitedCase {
  const char* test;
  // The whole log of a clean run; none for verify, whose lines carry times.
  ExpectedLog (*expected)(const std::string&);
  // A field of each file's JSON summary that says it came through whole.
  const char* whole_field;
  const char* whole_value;
  // What each file holds at its end: the write test's blocks, or the limit
  // test's last block.
  std::int64_t size_on_server;
};
void PrintTo(const UnlimitedCase& c, std::ostream* out) { *out << c.test; }

class WebDavUnlimitedTest : public WebDavTest,
                            public testing::WithParamInterface<UnlimitedCase> {
};

TEST_P(WebDavUnlimitedTest, CleanRunAndSizesOnTheServer) {
  const UnlimitedCase& row = GetParam();
  DavfsMount& mount = MountLocation("unlimited");
  ASSERT_EQ(mount.problem(), "");

  const RunResult run = RunZelnettest(row.test, mount.path());

  EXPECT_EQ(run.exit_code, 0);
  if (row.expected != nullptr) {
    EXPECT_TRUE(SameLog(run.lines, row.expected("").lines()));
  }
  const std::vector<std::string> summaries = Summaries(run);
  EXPECT_EQ(summaries.size(), 2u);
  for (const std::string& summary : summaries) {
    EXPECT_EQ(JsonField(summary, row.whole_field), row.whole_value) << summary;
  }
  ASSERT_TRUE(mount.Unmount());
  for (const char* file : kTestFiles) {
    EXPECT_EQ(FileSizeOf(server_->Folder("unlimited") + "/" + file),
              row.size_on_server)
        << file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryTest, WebDavUnlimitedTest,
    testing::Values(UnlimitedCase{"write", WholeWriteLog, "consistent", "true",
                                  kWriteTotal},
                    UnlimitedCase{"limit", WholeLimitLog, "failed_block",
                                  "null", kLimitBlocks* kLimitUnit},
                    UnlimitedCase{"verify", nullptr, "intact", "true",
                                  kWriteTotal}),
    [](const auto& info) { return std::string(info.param.test); });

bool OnServer(const std::string& folder, const char* file) {
  return std::filesystem::exists(folder + "/" + file);
}

// Whether apache2 logged an error for a request on the file: on the limited
// location, the refused upload ("An error occurred while reading the
// request body (URI: /limited/zeltest0.txt)").
bool RefusedByServer(const DavServer& server, const char* file) {
  return server.ErrorLog().find(std::string("(URI: /limited/") + file + ")") !=
         std::string::npos;
}

// Once the client has given up what it held (at the unmount), the server
// has refused each test file's upload and holds neither.
void ExpectRefusedAndNotKept(DavfsMount& mount, const DavServer& server) {
  ASSERT_TRUE(mount.Unmount());
  for (const char* file : kTestFiles) {
    EXPECT_TRUE(RefusedByServer(server, file)) << file;
    EXPECT_FALSE(OnServer(server.Folder("limited"), file)) << file;
  }
}

// The client's cache answers the read-back while the upload that follows
// the close is refused: the run reads both files back intact, and the
// server's folder holds neither.
TEST_F(WebDavTest, RefusedUploadIsReadBackFromTheClientsCache) {
  DavfsMount& mount = MountLocation("limited");
  ASSERT_EQ(mount.problem(), "");

  const RunResult run = RunZelnettest("verify", mount.path());

  EXPECT_EQ(run.exit_code, 0);
  const std::vector<std::string> summaries = Summaries(run);
  EXPECT_EQ(summaries.size(), 2u);
  for (const std::string& summary : summaries) {
    EXPECT_EQ(JsonField(summary, "intact"), "true") << summary;
    EXPECT_EQ(JsonField(summary, "uncached"), "true") << summary;
  }
  ExpectRefusedAndNotKept(mount, *server_);
}

// A client that uploads at the close (delay_upload 0) still reports the
// close as done when the server refuses the upload, and the file is gone
// by the size check.
TEST_F(WebDavTest, RefusedUploadAtTheCloseLeavesNoFileToCheck) {
  DavfsMount& mount = MountLocation("limited", 0);
  ASSERT_EQ(mount.problem(), "");

  const RunResult run = RunZelnettest("write", mount.path());

  EXPECT_EQ(run.exit_code, 1);
  const std::vector<std::string> summaries = Summaries(run);
  EXPECT_EQ(summaries.size(), 2u);
  for (const std::string& summary : summaries) {
    EXPECT_EQ(JsonField(summary, "blocks_written"), "5") << summary;
    EXPECT_EQ(JsonField(summary, "close_error"), "null") << summary;
    EXPECT_NE(JsonField(summary, "size_check_error")
                  .find("No such file or directory"),
              std::string::npos)
        << summary;
  }
  ExpectRefusedAndNotKept(mount, *server_);
}

}  // namespace
}  // namespace shares
