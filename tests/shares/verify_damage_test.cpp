// zelnettest verify on the fault-injecting file system, one row per way of
// losing data: each damage must end in exit status 1 with the first bad
// byte's offset and kind that follow from how the mode damages, the same
// for both test files (the damage depends on the file offset alone); the
// clean row must give exit status 0.
//
// Each test file holds the write test's five blocks, 10486784 bytes, which
// is 20482 units of 512 bytes, 2560 whole pages and 1024 bytes, and 160
// whole stretches of 64 KiB and 1024 bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"

namespace shares {
namespace {

// The first bad byte lies in [from, to]: exact unless the damage depends
// on the run ids, which are random.
struct OffsetRange {
  std::int64_t from;
  std::int64_t to;
};

// The other summary fields as JSON texts, "null" where nothing went wrong.
struct VerifyCase {
  const char* mode;
  // The folder first holds the files of an earlier, intact run.
  bool earlier_run;
  int exit_code;
  std::optional<OffsetRange> first_bad_offset;
  const char* bad_kind;
  const char* bad_units;
  const char* flush_error;
  const char* close_error;
  // Bytes in the 512-byte pieces that did not come back as written.
  const char* lost_bytes;
};
void PrintTo(const VerifyCase& c, std::ostream* out) { *out << c.mode; }

constexpr char kIoError[] = R"({"code": 5, "text": "Input/output error"})";

// A unit's stamp: "ZELSTAMP" in bytes 0-7, the run id in 8-15, the file
// index in 16-19, the unit's offset in 24-31 (little-endian), then the
// check value and the fill. A unit of another run first differs in its
// run id; a unit of this run for offset 4096 instead of 0 first differs in
// byte 25 (4096 is 00 10 00 ...).
const VerifyCase kVerifyCases[] = {
    {"clean", false, 0, std::nullopt, "null", "0", "null", "null", "0"},
    // One byte at offset 100 of each page, the last partial page included.
    {"zero-byte-per-page", false, 1, OffsetRange{100, 100}, "\"zeroed\"",
     "2561", "null", "null", "1311232"},
    // The last 4096 bytes of every whole 64 KiB stretch are a hole.
    {"store-part", false, 1, OffsetRange{61440, 61440}, "\"zeroed\"", "1280",
     "null", "null", "655360"},
    // Every unit is the earlier run's.
    {"stale-truncate", true, 1, OffsetRange{8, 15}, "\"stale\"", "20482",
     "null", "null", "10486784"},
    // Page 0 holds page 1's units; the last 1024 bytes land a page further
    // on and leave a hole in their place.
    {"misplace", false, 1, OffsetRange{25, 25}, "\"misplaced\"", "20482",
     "null", "null", "10486784"},
    // The data is kept; only the close or the flush says it failed.
    {"eio-close", false, 1, std::nullopt, "null", "0", "null", kIoError, "0"},
    {"eio-fsync", false, 1, std::nullopt, "null", "0", kIoError, "null", "0"},
};

// The value of a field of a one-line JSON object, as its JSON text (an
// object value whole, with its braces).
std::string JsonField(const std::string& object, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  const std::size_t at = object.find(key);
  if (at == std::string::npos) return "(no " + name + ")";
  const std::size_t from = at + key.size();
  const std::size_t end = object[from] == '{'
                              ? object.find('}', from) + 1
                              : object.find_first_of(",}", from);
  return object.substr(from, end - from);
}

std::vector<std::string> Summaries(const RunResult& run) {
  std::vector<std::string> summaries;
  for (const std::string& line : run.unparsed) {
    if (line.rfind("{\"summary\": ", 0) == 0) summaries.push_back(line);
  }
  return summaries;
}

using VerifyDamageTest = DamagingMountTest<VerifyCase>;

TEST_P(VerifyDamageTest, FirstBadByteAndItsKind) {
  const VerifyCase& row = GetParam();
  if (row.earlier_run) {
    ASSERT_EQ(RunZelnettest("verify", mount_->backing()).exit_code, 0);
  }

  const RunResult run = RunZelnettest("verify", mount_->path());

  EXPECT_EQ(run.exit_code, row.exit_code);
  const std::vector<std::string> summaries = Summaries(run);
  ASSERT_EQ(summaries.size(), 2u);
  for (const std::string& summary : summaries) {
    SCOPED_TRACE(summary);
    const std::string offset = JsonField(summary, "first_bad_offset");
    if (!row.first_bad_offset) {
      EXPECT_EQ(offset, "null");
    } else {
      ASSERT_NE(offset.find_first_not_of("0123456789"), 0u) << offset;
      EXPECT_GE(std::stoll(offset), row.first_bad_offset->from);
      EXPECT_LE(std::stoll(offset), row.first_bad_offset->to);
    }
    EXPECT_EQ(JsonField(summary, "bad_kind"), row.bad_kind);
    EXPECT_EQ(JsonField(summary, "bad_units"), row.bad_units);
    EXPECT_EQ(JsonField(summary, "flush_error"), row.flush_error);
    EXPECT_EQ(JsonField(summary, "close_error"), row.close_error);
    EXPECT_EQ(JsonField(summary, "lost_bytes"), row.lost_bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, VerifyDamageTest,
                         testing::ValuesIn(kVerifyCases),
                         [](const testing::TestParamInfo<VerifyCase>& info) {
                           std::string name;
                           for (const char* c = info.param.mode; *c != '\0';
                                ++c) {
                             name += *c == '-' ? '_' : *c;
                           }
                           return name;
                         });

// The summary in words says that the share lost data, and how much of what
// was written, in bytes and per cent; the log's first line says what is
// written, without the word "stamp".
class LostDataWordsTest : public MountTest<DamagingMount> {
 protected:
  void SetUp() override {
    MountOrSkip({}, "zero-byte-per-page", scratch_.path() + "/backing",
                scratch_.path() + "/mnt");
  }
};

TEST_F(LostDataWordsTest, SummarySaysHowMuchTheShareLost) {
  std::string output;
  EXPECT_EQ(
      RunCommand({ZelnettestPath(), "-q", "verify", mount_->path()}, &output),
      1);
  const std::string lost =
      ": the share lost data: 2561 of the 20482 pieces of 512 bytes written "
      "(1311232 of 10486784 bytes, 12.5%) did not come back as written; "
      "first bad byte at offset 100 (zeroed: zeros in place of the data)\n";
  EXPECT_NE(output.find("\nSummary: zeltest0.txt (buffered)" + lost),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("\nSummary: zeltest1.txt (unbuffered)" + lost),
            std::string::npos)
      << output;

  const RunResult run = RunZelnettest("verify", mount_->path());
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines[0].text.rfind("Writing test data marked with run id ", 0),
            0u)
      << run.lines[0].text;
}

}  // namespace
}  // namespace shares
