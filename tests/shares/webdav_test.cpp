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
#include <vector>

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
  const char* name;
  const char* test;
  std::vector<std::string> arguments;
  // The whole log of a clean run; none for verify, whose lines carry times.
  ExpectedLog (*expected)(const std::string&);
  // What each file holds at its end: the write test's blocks, or the limit
  // test's last block.
  std::int64_t size_on_server;
};
void PrintTo(const UnlimitedCase& c, std::ostream* out) { *out << c.name; }

class WebDavUnlimitedTest : public WebDavTest,
                            public testing::WithParamInterface<UnlimitedCase> {
};

TEST_P(WebDavUnlimitedTest, CleanRunAndSizesOnTheServer) {
  const UnlimitedCase& row = GetParam();
  DavfsMount& mount = MountLocation("unlimited");
  ASSERT_EQ(mount.problem(), "");
  RunOptions options;
  options.arguments = row.arguments;

  const RunResult run = RunZelnettest(row.test, mount.path(), options);

  EXPECT_EQ(run.exit_code, 0);
  if (row.expected != nullptr) {
    EXPECT_TRUE(SameLog(run.lines, row.expected("").lines()));
  }
  const std::vector<std::string> summaries = Summaries(run);
  EXPECT_EQ(summaries.size(), 2u);
  // Verify's summary says "intact", the others' their verdict.
  const bool verify = std::string(row.test) == "verify";
  for (const std::string& summary : summaries) {
    EXPECT_EQ(JsonField(summary, verify ? "intact" : "verdict"),
              verify ? "true" : "\"passed\"")
        << summary;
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
    testing::Values(
        UnlimitedCase{"write", "write", {}, WholeWriteLog, kWriteTotal},
        UnlimitedCase{
            "limit", "limit", {}, WholeLimitLog, kLimitBlocks* kLimitUnit},
        UnlimitedCase{"verify", "verify", {}, nullptr, kWriteTotal},
        // The upload has happened by the read-back, and the read-back still
        // finds every byte.
        UnlimitedCase{"verify_settled",
                      "verify",
                      {"--settle", "20s"},
                      nullptr,
                      kWriteTotal}),
    [](const auto& info) { return std::string(info.param.name); });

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
// the close is refused: verify reads both files back intact but does not
// claim that it read past the cache, and the server's folder holds neither.
TEST_F(WebDavTest, RefusedUploadIsReadBackFromTheClientsCache) {
  DavfsMount& mount = MountLocation("limited");
  ASSERT_EQ(mount.problem(), "");

  const RunResult run = RunZelnettest("verify", mount.path());

  EXPECT_EQ(run.exit_code, 0);
  const std::vector<std::string> summaries = Summaries(run);
  EXPECT_EQ(summaries.size(), 2u);
  for (const std::string& summary : summaries) {
    EXPECT_EQ(JsonField(summary, "intact"), "true") << summary;
    EXPECT_EQ(JsonField(summary, "uncached"), "\"requested\"") << summary;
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
    EXPECT_EQ(JsonField(summary, "disappeared"), "true") << summary;
    EXPECT_EQ(JsonField(summary, "verdict"), "\"failed\"") << summary;
  }
  ExpectRefusedAndNotKept(mount, *server_);
}

// What the summary says on the location that refuses the uploads: with
// time after the close the files are gone, and the summary says so; without
// it the client's cache answers, and the summary says whose view that is.
struct LimitedCase {
  const char* name;
  const char* test;
  std::vector<std::string> arguments;
  int delay_upload;  // davfs2's default when negative
  int exit_code;
  // What each file's summary line says after its label (the start of it).
  const char* file_words;
  // Whether a line after the files' says whose view the result is.
  bool client_view;
};
void PrintTo(const LimitedCase& c, std::ostream* out) { *out << c.name; }

class WebDavLimitedTest : public WebDavTest,
                          public testing::WithParamInterface<LimitedCase> {};

TEST_P(WebDavLimitedTest, SummaryTellsWhatTheShareKept) {
  const LimitedCase& row = GetParam();
  DavfsMount& mount = MountLocation("limited", row.delay_upload);
  ASSERT_EQ(mount.problem(), "");
  std::vector<std::string> argv = {ZelnettestPath(), "-q"};
  argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
  argv.insert(argv.end(), {row.test, mount.path()});

  std::string out;
  EXPECT_EQ(RunCommand(argv, &out), row.exit_code) << out;

  for (const char* label :
       {"zeltest0.txt (buffered): ", "zeltest1.txt (unbuffered): "}) {
    EXPECT_NE(out.find("Summary: " + std::string(label) + row.file_words),
              std::string::npos)
        << out;
  }
  const std::string view =
      "Summary: on a FUSE file system the read-back may come from the "
      "client's own cache, so these results speak for this client's view, "
      "not necessarily for what the server keeps; for a client that uploads "
      "after the close (WebDAV, any client with its own cache), wait before "
      "the read-back: --settle 20s\n";
  EXPECT_EQ(out.find(view) != std::string::npos, row.client_view) << out;
  ExpectRefusedAndNotKept(mount, *server_);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WebDavLimitedTest,
    testing::Values(
        LimitedCase{"verify",
                    "verify",
                    {},
                    -1,
                    0,
                    "10486784 bytes read back intact\n",
                    true},
        LimitedCase{"verify_settled",
                    "verify",
                    {"--settle", "20s"},
                    -1,
                    1,
                    "the file disappeared after the close (the share did "
                    "not keep it): not read back, error 2: No such file or "
                    "directory\n",
                    false},
        LimitedCase{"write_uploaded_at_the_close",
                    "write",
                    {},
                    0,
                    1,
                    "5 of 5 blocks written in full; the file disappeared "
                    "after the close (the share did not keep it); size not "
                    "checked: Cannot open file",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shares
