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
#include <utility>
#include <vector>

#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/expected_log.h"

namespace shares {

using zel_test::kWriteTotal;
using zel_test::WholeLimitLog;
using zel_test::WholeWriteLog;

namespace {

constexpr const char* kTestFiles[] = {"zeltest0.txt", "zeltest1.txt"};

// A JSON summary field and the value it must have, as the JSON spells it.
using Field = std::pair<std::string, std::string>;

// The run's JSON has one summary a test file, and each gives the fields
// these values.
void ExpectEachSummarySays(const RunResult& run,
                           const std::vector<Field>& fields) {
  const std::vector<std::string> summaries = Summaries(run);
  EXPECT_EQ(summaries.size(), 2u);
  for (const std::string& summary : summaries) {
    for (const auto& [name, value] : fields) {
      EXPECT_EQ(JsonField(summary, name), value) << summary;
    }
  }
}

struct UnlimitedCase {
  const char* name;
  const char* test;
  std::vector<std::string> arguments;
  // The whole log of a clean run; none for verify, whose lines carry times.
  zel_test::ExpectedLog (*expected)(const std::string&);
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
    EXPECT_TRUE(zel_test::SameLog(run.lines, row.expected("").lines()));
  }
  // Verify's summary says "intact", the others' their verdict.
  const bool verify = std::string(row.test) == "verify";
  ExpectEachSummarySays(
      run, {verify ? Field{"intact", "true"} : Field{"verdict", "\"passed\""}});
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
        UnlimitedCase{"limit",
                      "limit",
                      {},
                      WholeLimitLog,
                      zel_test::kLimitBlocks* zel_test::kLimitUnit},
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

// What the JSON summaries say on the location that refuses the uploads.
struct RefusedCase {
  const char* name;
  const char* test;
  int delay_upload;  // davfs2's default when negative
  int exit_code;
  std::vector<Field> fields;
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class WebDavRefusedTest : public WebDavTest,
                          public testing::WithParamInterface<RefusedCase> {};

TEST_P(WebDavRefusedTest, JsonSaysWhatTheClientReported) {
  const RefusedCase& row = GetParam();
  DavfsMount& mount = MountLocation("limited", row.delay_upload);
  ASSERT_EQ(mount.problem(), "");

  const RunResult run = RunZelnettest(row.test, mount.path());

  EXPECT_EQ(run.exit_code, row.exit_code);
  ExpectEachSummarySays(run, row.fields);
  ExpectRefusedAndNotKept(mount, *server_);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WebDavRefusedTest,
    testing::Values(
        // The client's cache answers the read-back while the upload that
        // follows the close is refused: verify reads both files back intact
        // but does not claim that it read past the cache, and the server's
        // folder holds neither.
        RefusedCase{"read_back_from_the_clients_cache",
                    "verify",
                    -1,
                    0,
                    {{"intact", "true"}, {"uncached", "\"requested\""}}},
        // A client that uploads at the close (delay_upload 0) still reports
        // the close as done when the server refuses the upload, and the
        // file is gone by the size check.
        RefusedCase{"upload_at_the_close_leaves_no_file_to_check",
                    "write",
                    0,
                    1,
                    {{"blocks_written", "5"},
                     {"close_error", "null"},
                     {"disappeared", "true"},
                     {"verdict", "\"failed\""}}}),
    [](const auto& info) { return std::string(info.param.name); });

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
