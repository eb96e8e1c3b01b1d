// The stamped units and their judgement: every kind of damage a unit can
// show, and a checker whose findings do not depend on how the bytes were cut.
#include "netwrite/stamped_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace netwrite_test {
namespace {

using netwrite::JudgeUnit;
using netwrite::kUnitSize;
using netwrite::ReadBackChecker;
using netwrite::ReadBackFinding;
using netwrite::StampUnit;
using netwrite::StampUnits;
using netwrite::UnitKind;
using netwrite::UnitStamp;

constexpr std::uint64_t kRun = 0x1234567890ABCDEFu;
constexpr std::uint64_t kOtherRun = 0x0FEDCBA987654321u;
constexpr std::int64_t kStartedMs = 1781000000000;  // this run's start

std::vector<std::byte> Unit(const UnitStamp& stamp) {
  std::vector<std::byte> unit(kUnitSize);
  StampUnit(stamp, unit.data());
  return unit;
}

struct UnitCase {
  const char* name;
  std::function<std::vector<std::byte>(const UnitStamp& expected)> read_back;
  std::size_t present;
  UnitKind kind;
  std::size_t first_bad;
};

class JudgeUnitTest : public testing::TestWithParam<UnitCase> {};

TEST_P(JudgeUnitTest, TellsWhatTheUnitHolds) {
  const UnitCase& c = GetParam();
  const UnitStamp expected{kRun, 1, 8192, kStartedMs};
  const std::vector<std::byte> unit = c.read_back(expected);
  const netwrite::UnitVerdict verdict =
      JudgeUnit(expected, unit.data(), c.present);
  EXPECT_EQ(verdict.kind, c.kind) << netwrite::UnitKindName(verdict.kind);
  EXPECT_EQ(verdict.first_bad, c.first_bad);
  if (c.kind == UnitKind::kStale || c.kind == UnitKind::kOverwritten) {
    EXPECT_EQ(verdict.run_id, kOtherRun);
  }
}

std::vector<std::byte> WithByte(std::vector<std::byte> unit, std::size_t at,
                                std::byte value) {
  unit[at] = value;
  return unit;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JudgeUnitTest,
    testing::Values(
        UnitCase{"intact", [](const UnitStamp& s) { return Unit(s); },
                 kUnitSize, UnitKind::kIntact, 0},
        UnitCase{
            "hole",
            [](const UnitStamp&) { return std::vector<std::byte>(kUnitSize); },
            kUnitSize, UnitKind::kZeroed, 0},
        UnitCase{"one_fill_byte_zeroed",
                 [](const UnitStamp& s) {
                   return WithByte(Unit(s), 100, std::byte{0});
                 },
                 kUnitSize, UnitKind::kZeroed, 100},
        UnitCase{"second_half_zeroed",
                 [](const UnitStamp& s) {
                   std::vector<std::byte> unit = Unit(s);
                   std::fill(unit.begin() + 256, unit.end(), std::byte{0});
                   return unit;
                 },
                 kUnitSize, UnitKind::kZeroed, 256},
        UnitCase{"other_run",
                 [](const UnitStamp& s) {
                   return Unit({kOtherRun, s.file_index, s.offset});
                 },
                 kUnitSize, UnitKind::kStale, 8},
        UnitCase{
            "run_started_the_same_millisecond",
            [](const UnitStamp& s) {
              return Unit({kOtherRun, s.file_index, s.offset, s.started_ms});
            },
            kUnitSize, UnitKind::kStale, 8},
        // Only a run that started after this one can have written after it.
        UnitCase{"run_started_later",
                 [](const UnitStamp& s) {
                   return Unit(
                       {kOtherRun, s.file_index, s.offset, s.started_ms + 1});
                 },
                 kUnitSize, UnitKind::kOverwritten, 8},
        UnitCase{"run_started_later_for_another_offset",
                 [](const UnitStamp& s) {
                   return Unit({kOtherRun, s.file_index, s.offset + 512,
                                s.started_ms + 60000});
                 },
                 kUnitSize, UnitKind::kOverwritten, 8},
        UnitCase{"other_offset",
                 [](const UnitStamp& s) {
                   return Unit(
                       {s.run_id, s.file_index, s.offset + 512, s.started_ms});
                 },
                 kUnitSize, UnitKind::kMisplaced, 25},
        UnitCase{"other_file",
                 [](const UnitStamp& s) {
                   return Unit({s.run_id, 0, s.offset, s.started_ms});
                 },
                 kUnitSize, UnitKind::kMisplaced, 16},
        UnitCase{"fill_byte_changed",
                 [](const UnitStamp& s) {
                   std::vector<std::byte> unit = Unit(s);
                   return WithByte(unit, 300, unit[300] ^ std::byte{0x40});
                 },
                 kUnitSize, UnitKind::kForeign, 300},
        UnitCase{"stale_with_a_changed_byte",
                 [](const UnitStamp& s) {
                   std::vector<std::byte> unit =
                       Unit({kOtherRun, s.file_index, s.offset});
                   return WithByte(unit, 500, unit[500] ^ std::byte{1});
                 },
                 kUnitSize, UnitKind::kForeign, 8},
        UnitCase{"text",
                 [](const UnitStamp&) {
                   return std::vector<std::byte>(kUnitSize, std::byte{'x'});
                 },
                 kUnitSize, UnitKind::kForeign, 0},
        UnitCase{
            "shifted_by_100_bytes",
            [](const UnitStamp& s) {
              std::vector<std::byte> two(2 * kUnitSize);
              StampUnit({s.run_id, s.file_index, s.offset - 512}, two.data());
              StampUnit(s, two.data() + kUnitSize);
              return std::vector<std::byte>(two.begin() + 412,
                                            two.begin() + 412 + 512);
            },
            kUnitSize, UnitKind::kForeign, 0},
        UnitCase{"cut_short_intact", [](const UnitStamp& s) { return Unit(s); },
                 200, UnitKind::kMissing, 200},
        UnitCase{
            "cut_short_zeroed",
            [](const UnitStamp&) { return std::vector<std::byte>(kUnitSize); },
            200, UnitKind::kZeroed, 0},
        UnitCase{"nothing_present", [](const UnitStamp& s) { return Unit(s); },
                 0, UnitKind::kMissing, 0}),
    [](const testing::TestParamInfo<UnitCase>& info) {
      return std::string(info.param.name);
    });

TEST(StampedUnitsTest, FillHasNoZeroByteAndDiffersBetweenUnits) {
  std::vector<std::byte> units(64 * kUnitSize);
  StampUnits({kRun, 0, 0}, units.data(), units.size());
  // The fill follows the 48 bytes of the stamp.
  constexpr std::size_t kFillAt = 48;
  for (std::size_t unit = 0; unit < 64; ++unit) {
    const std::byte* fill = units.data() + unit * kUnitSize + kFillAt;
    EXPECT_EQ(std::count(fill, fill + kUnitSize - kFillAt, std::byte{0}), 0);
  }
  // Neighbouring units share no long run of bytes that a compressor or a
  // deduplicating store could fold.
  std::size_t same = 0;
  for (std::size_t i = kFillAt; i < kUnitSize; ++i) {
    same += units[i] == units[kUnitSize + i];
  }
  EXPECT_LT(same, 20u);
}

TEST(StampedUnitsTest, RunIdsDiffer) {
  std::set<std::uint64_t> ids;
  for (int i = 0; i < 100; ++i) ids.insert(netwrite::NewRunId());
  EXPECT_EQ(ids.size(), 100u);
  EXPECT_EQ(ids.count(0), 0u);
}

// A file of `units` units of run kRun, file 1, as written.
std::vector<std::byte> WrittenFile(std::size_t units) {
  std::vector<std::byte> file(units * kUnitSize);
  StampUnits({kRun, 1, 0}, file.data(), file.size());
  return file;
}

ReadBackFinding CheckInPieces(const std::vector<std::byte>& file,
                              std::int64_t written_size, std::size_t piece) {
  ReadBackChecker checker({kRun, 1, 0}, written_size);
  for (std::size_t at = 0; at < file.size(); at += piece) {
    checker.Take(file.data() + at, std::min(piece, file.size() - at));
  }
  return checker.End();
}

TEST(ReadBackCheckerTest, FindingDoesNotDependOnHowTheBytesWereCut) {
  std::vector<std::byte> file = WrittenFile(40);
  file[3 * kUnitSize + 77] = std::byte{0};                         // zeroed
  StampUnit({kOtherRun, 1, 9 * kUnitSize}, &file[9 * kUnitSize]);  // stale
  file[20 * kUnitSize + 5] ^= std::byte{1};                        // foreign
  for (const std::size_t piece : {1u, 7u, 464u, 511u, 513u, 4096u, 20480u}) {
    const ReadBackFinding found = CheckInPieces(file, 40 * kUnitSize, piece);
    EXPECT_EQ(found.first_bad_offset, 3 * 512 + 77) << piece;
    EXPECT_EQ(found.bad_kind, UnitKind::kZeroed) << piece;
    EXPECT_EQ(found.bad_units, 3) << piece;
    EXPECT_EQ(found.verified_bytes, 40 * 512) << piece;
  }
}

TEST(ReadBackCheckerTest, ShortFileIsMissingFromWhereItEnds) {
  const std::vector<std::byte> file = WrittenFile(40);
  struct Case {
    std::size_t kept;
    std::int64_t first_bad;
    std::int64_t bad_units;
  };
  for (const Case c : {Case{0, 0, 40}, Case{512, 512, 39}, Case{1000, 1000, 39},
                       Case{20479, 20479, 1}}) {
    ReadBackChecker checker({kRun, 1, 0}, 40 * kUnitSize);
    checker.Take(file.data(), c.kept);
    const ReadBackFinding found = checker.End();
    EXPECT_EQ(found.first_bad_offset, c.first_bad) << c.kept;
    EXPECT_EQ(found.bad_kind, UnitKind::kMissing) << c.kept;
    EXPECT_EQ(found.bad_units, c.bad_units) << c.kept;
    EXPECT_EQ(found.verified_bytes, static_cast<std::int64_t>(c.kept));
  }
}

// A read that fails after a short one: what came of a unit read in part
// is judged on its own bytes, and only bytes compared count as verified.
TEST(ReadBackCheckerTest, FailedReadJudgesTheUnitReadInPart) {
  struct Case {
    const char* name;
    std::size_t read;         // bytes that came before the read failed
    std::size_t zeroed_from;  // bytes from here on came as zeros
    std::int64_t bad_units;
    std::optional<std::int64_t> first_bad;
  };
  const Case cases[] = {
      {"400_zeroed", 400, 0, 1, 0},
      {"400_intact", 400, 400, 0, std::nullopt},
      {"a_unit_and_400_zeroed", 912, 512, 1, 512},
      {"half_a_unit_with_its_last_byte_zeroed", 256, 255, 1, 255},
      {"two_whole_units", 1024, 1024, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::byte> file = WrittenFile(8);
    std::fill(file.begin() + static_cast<std::ptrdiff_t>(c.zeroed_from),
              file.begin() + static_cast<std::ptrdiff_t>(c.read), std::byte{0});
    ReadBackChecker checker({kRun, 1, 0}, 8 * kUnitSize);
    checker.Take(file.data(), c.read);
    const ReadBackFinding found = checker.Stop();
    EXPECT_EQ(found.bad_units, c.bad_units) << c.name;
    EXPECT_EQ(found.first_bad_offset, c.first_bad) << c.name;
    if (c.first_bad) EXPECT_EQ(found.bad_kind, UnitKind::kZeroed) << c.name;
    EXPECT_EQ(found.verified_bytes, static_cast<std::int64_t>(c.read))
        << c.name;
  }
}

// The file's size counts extra bytes that were never read; a size below
// what was read does not hide those that were.
TEST(ReadBackCheckerTest, FileSizeGivesTheExactCountOfExtraBytes) {
  const std::vector<std::byte> file = WrittenFile(10);
  struct Case {
    std::int64_t size;
    std::int64_t extra;
  };
  for (const Case c : {Case{20 * 512, 12 * 512}, Case{10 * 512, 2 * 512},
                       Case{8 * 512, 2 * 512}, Case{4 * 512, 2 * 512}}) {
    ReadBackChecker checker({kRun, 1, 0}, 8 * kUnitSize);
    checker.Take(file.data(), file.size());
    checker.TakeFileSize(c.size);
    EXPECT_EQ(checker.End().extra_bytes, c.extra) << c.size;
  }
}

// Units of a run that started later name that run; older ones do not.
TEST(ReadBackCheckerTest, UnitsOfALaterRunNameIt) {
  std::vector<std::byte> file(12 * kUnitSize);
  StampUnits({kRun, 1, 0, kStartedMs}, file.data(), file.size());
  StampUnit({kOtherRun - 1, 1, 2 * 512, kStartedMs - 1}, &file[2 * 512]);
  StampUnits({kOtherRun, 1, 5 * 512, kStartedMs + 1}, &file[5 * 512],
             4 * kUnitSize);
  ReadBackChecker checker({kRun, 1, 0, kStartedMs}, 12 * kUnitSize);
  checker.Take(file.data(), file.size());
  const ReadBackFinding found = checker.End();
  EXPECT_EQ(found.bad_units, 5);
  EXPECT_EQ(found.bad_kind, UnitKind::kStale);
  EXPECT_EQ(found.overwritten_by, kOtherRun);

  ReadBackChecker older({kRun, 1, 0, kStartedMs}, 12 * kUnitSize);
  older.Take(file.data(), 5 * kUnitSize);
  EXPECT_FALSE(older.End().overwritten_by.has_value());
}

TEST(ReadBackCheckerTest, LongerFileIsIntactWithItsExtraBytesCounted) {
  const std::vector<std::byte> file = WrittenFile(10);
  const ReadBackFinding found = CheckInPieces(file, 8 * kUnitSize, 1000);
  EXPECT_TRUE(found.intact());
  EXPECT_FALSE(found.first_bad_offset.has_value());
  EXPECT_EQ(found.verified_bytes, 8 * 512);
  EXPECT_EQ(found.extra_bytes, 2 * 512);
}

}  // namespace
}  // namespace netwrite_test
