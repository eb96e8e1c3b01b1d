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

#include <algorithm>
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

// What the folder holds before the run.
enum class Earlier {
  kNothing,
  kRun,        // the files of an earlier, intact run
  kLongFiles,  // two files of 20 MiB
};

constexpr std::int64_t kLongFileSize = 20971520;

// The other summary fields as JSON texts, "null" where nothing went wrong.
struct VerifyCase {
  const char* mode;
  Earlier earlier;
  int exit_code;
  std::optional<OffsetRange> first_bad_offset;
  const char* bad_kind;
  const char* bad_units;
  const char* flush_error;
  const char* close_error;
  const char* read_error;
  const char* verified_bytes;
  const char* extra_bytes;
  // Bytes in the 512-byte pieces that did not come back as written.
  const char* lost_bytes;
};
void PrintTo(const VerifyCase& c, std::ostream* out) { *out << c.mode; }

constexpr char kIoError[] = R"({"code": 5, "text": "Input/output error"})";
constexpr char kAll[] = "10486784";

// A unit's stamp: "ZELSTAMP" in bytes 0-7, the run id in 8-15, the file
// index in 16-19, the unit's offset in 24-31 (little-endian), then the
// check value and the fill. A unit of another run first differs in its
// run id; a unit of this run for offset 4096 instead of 0 first differs in
// byte 25 (4096 is 00 10 00 ...).
const VerifyCase kVerifyCases[] = {
    {"clean", Earlier::kNothing, 0, std::nullopt, "null", "0", "null", "null",
     "null", kAll, "0", "0"},
    // One byte at offset 100 of each page, the last partial page included.
    {"zero-byte-per-page", Earlier::kNothing, 1, OffsetRange{100, 100},
     "\"zeroed\"", "2561", "null", "null", "null", kAll, "0", "1311232"},
    // The last 4096 bytes of every whole 64 KiB stretch are a hole.
    {"store-part", Earlier::kNothing, 1, OffsetRange{61440, 61440},
     "\"zeroed\"", "1280", "null", "null", "null", kAll, "0", "655360"},
    // Every unit is the earlier run's.
    {"stale-truncate", Earlier::kRun, 1, OffsetRange{8, 15}, "\"stale\"",
     "20482", "null", "null", "null", kAll, "0", "10486784"},
    // Page 0 holds page 1's units; the last 1024 bytes land a page further
    // on and leave a hole in their place, and the file a page longer.
    {"misplace", Earlier::kNothing, 1, OffsetRange{25, 25}, "\"misplaced\"",
     "20482", "null", "null", "null", kAll, "4096", "10486784"},
    // The data is kept; only the close or the flush says it failed.
    {"eio-close", Earlier::kNothing, 1, std::nullopt, "null", "0", "null",
     kIoError, "null", kAll, "0", "0"},
    {"eio-fsync", Earlier::kNothing, 1, std::nullopt, "null", "0", kIoError,
     "null", "null", kAll, "0", "0"},
    // Every unit as written, but the old files were never emptied: their
    // last 10484736 bytes are still there, far beyond what a read-back
    // reads past the written size.
    {"noop-truncate", Earlier::kLongFiles, 1, std::nullopt, "null", "0", "null",
     "null", "null", kAll, "10484736", "0"},
    // 400 zeroed bytes in a short read, then EIO: the unit read in part is
    // judged on the bytes that came.
    {"bad-spot-read", Earlier::kNothing, 1, OffsetRange{0, 0}, "\"zeroed\"",
     "1", "null", "null", kIoError, "400", "0", "512"},
};

// The folder's content before the run.
void PrepareEarlier(Earlier earlier, const std::string& backing) {
  switch (earlier) {
    case Earlier::kNothing:
      return;
    case Earlier::kRun:
      ASSERT_EQ(RunZelnettest("verify", backing).exit_code, 0);
      return;
    case Earlier::kLongFiles:
      for (const char* name : {"/zeltest0.txt", "/zeltest1.txt"}) {
        ASSERT_TRUE(
            WriteFile(backing + name, std::string(kLongFileSize, 'x'), 0644));
      }
      return;
  }
}

using VerifyDamageTest = DamagingMountTest<VerifyCase>;

TEST_P(VerifyDamageTest, FirstBadByteAndItsKind) {
  const VerifyCase& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(PrepareEarlier(row.earlier, mount_->backing()));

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
    EXPECT_EQ(JsonField(summary, "read_error"), row.read_error);
    EXPECT_EQ(JsonField(summary, "verified_bytes"), row.verified_bytes);
    EXPECT_EQ(JsonField(summary, "extra_bytes"), row.extra_bytes);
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

}  // namespace
}  // namespace shares
