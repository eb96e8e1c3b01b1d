// The check on the fake file layer: files that a stamp run wrote, damaged
// in memory as a share, a server or another run could damage them, then
// judged by the check from its one read of each file. Every row's finding
// must be the one verify's judge makes of the same bytes, and say where
// and what the damage is. Also what the check never does (create, write,
// lock), and how it chooses the run.
#include "netwrite/check_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fake_file_api.h"
#include "log_and_tally.h"
#include "netwrite/log_lines.h"
#include "netwrite/run_tally.h"
#include "netwrite/stamp_run.h"
#include "recording_sink.h"

namespace netwrite_test {
namespace {

using netwrite::FileTally;
using netwrite::ReadBackFinding;
using netwrite::UnitKind;
using netwrite::UnitStamp;
using netwrite::Verdict;

constexpr std::uint64_t kRun = 0xC0FFEE0012345678u;
constexpr std::uint64_t kOtherRun = 0x0123456789ABCDEFu;
const netwrite::SystemTime kStarted{std::chrono::milliseconds(1781000000000)};
const std::string kFolder = "\\\\srv\\share\\";
constexpr std::int64_t kUnit = 512;

std::string FileName(int index) {
  return netwrite::TestFileName(kFolder, index);
}

// The unit a run with this id and start writes at `offset` of file 0.
std::vector<std::byte> UnitOf(std::uint64_t run, std::int64_t started_ms,
                              std::int64_t offset, std::uint32_t file = 0) {
  std::vector<std::byte> unit(kUnit);
  netwrite::StampUnit(UnitStamp{run, file, offset, started_ms}, unit.data());
  return unit;
}

void Put(std::vector<std::byte>& data, std::int64_t at,
         const std::vector<std::byte>& bytes) {
  std::copy(bytes.begin(), bytes.end(), data.begin() + at);
}

class CheckRunTest : public testing::Test {
 protected:
  CheckRunTest() {
    api_.keep_data = true;
    api_.check_buffers = false;  // stamped data, not zeros
  }

  // Both files as a stamp run of kRun writes them.
  void Stamp(std::uint64_t run = kRun,
             netwrite::SystemTime started = kStarted) {
    netwrite::RunTally ignored;
    netwrite::StampRun(api_, ignored, run, started).Run(u"\\\\srv\\share");
  }
  std::vector<std::byte>& Data(int index) {
    return api_.files.at(FileName(index)).data;
  }
  // The fake tells the size it keeps apart from the bytes.
  void Resize(int index, std::size_t size) {
    Data(index).resize(size);
    api_.files.at(FileName(index)).size = static_cast<std::int64_t>(size);
  }
  void Check(std::optional<std::uint64_t> run = std::nullopt) {
    api_.calls.clear();
    netwrite::CheckRun(api_, listeners_, run).Run(u"\\\\srv\\share");
  }
  const FileTally& File(int index) {
    for (const FileTally& file : listeners_.tally.files()) {
      if (file.file_index == index) return file;
    }
    throw std::out_of_range("no such file");
  }
  Verdict VerdictOf(int index) {
    return netwrite::FileVerdict(File(index), netwrite::TestKind::kCheck);
  }
  bool Logged(const std::string& text) {
    return std::any_of(
        sink_.lines.begin(), sink_.lines.end(),
        [&text](const Line& line) { return line.text.find(text) == 0; });
  }

  FakeFileApi api_;
  RecordingSink sink_;
  BothListeners listeners_{sink_, api_};
};

// What verify's judge makes of a file's bytes when it expects kRun.
ReadBackFinding VerifyJudge(
    const std::vector<std::byte>& data,
    netwrite::OtherRuns other_runs = netwrite::OtherRuns::kByStart) {
  const UnitStamp expected = netwrite::FileStamp(kRun, kStarted, 0);
  netwrite::ReadBackChecker checker(expected, netwrite::VerifyWrittenSize(),
                                    nullptr, other_runs);
  checker.Take(data.data(), data.size());
  checker.TakeFileSize(static_cast<std::int64_t>(data.size()));
  return checker.End();
}

void ExpectSameFinding(const ReadBackFinding& check,
                       const ReadBackFinding& verify) {
  EXPECT_EQ(check.verified_bytes, verify.verified_bytes);
  EXPECT_EQ(check.bad_units, verify.bad_units);
  EXPECT_EQ(check.first_bad_offset, verify.first_bad_offset);
  EXPECT_EQ(check.bad_kind, verify.bad_kind);
  EXPECT_EQ(check.extra_bytes, verify.extra_bytes);
  EXPECT_EQ(check.overwritten_by, verify.overwritten_by);
}

struct DamageCase {
  const char* name;
  // Damages file 0's bytes (and with them its size).
  std::function<void(std::vector<std::byte>&)> damage;
  Verdict verdict;
  std::optional<std::int64_t> first_bad_offset;
  std::optional<UnitKind> kind;
  // Reads that return this many bytes at the most (0: as many as asked).
  std::int32_t read_size = 0;
};
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class CheckDamageTest : public CheckRunTest,
                        public testing::WithParamInterface<DamageCase> {};

TEST_P(CheckDamageTest, FindsWhatVerifysJudgeFinds) {
  const DamageCase& c = GetParam();
  Stamp();
  std::vector<std::byte> data = Data(0);
  c.damage(data);
  Resize(0, data.size());
  Data(0) = data;
  if (c.read_size > 0) {
    api_.on_read = [&c](std::int32_t) {
      return std::optional<netwrite::ReadResult>({c.read_size, 0});
    };
  }
  Check();
  const FileTally& file = File(0);
  ASSERT_TRUE(file.compared);
  ExpectSameFinding(file.finding, VerifyJudge(data));
  EXPECT_EQ(VerdictOf(0), c.verdict);
  EXPECT_EQ(file.finding.first_bad_offset, c.first_bad_offset);
  EXPECT_EQ(file.finding.bad_kind, c.kind);
  // The other file is untouched and intact.
  EXPECT_EQ(VerdictOf(1), Verdict::kIntact);
  EXPECT_EQ(listeners_.tally.run_id(), kRun);
}

const std::int64_t kStartedMs = netwrite::StampMilliseconds(kStarted);

INSTANTIATE_TEST_SUITE_P(
    Rows, CheckDamageTest,
    testing::Values(
        DamageCase{"Intact", [](std::vector<std::byte>&) {}, Verdict::kIntact,
                   std::nullopt, std::nullopt},
        DamageCase{"IntactInReadsThatSplitUnits",
                   [](std::vector<std::byte>&) {}, Verdict::kIntact,
                   std::nullopt, std::nullopt, 100000},
        DamageCase{"ZeroedBytes",
                   [](std::vector<std::byte>& d) {
                     std::fill_n(d.begin() + 100, 4, std::byte{0});
                   },
                   Verdict::kLost, 100, UnitKind::kZeroed},
        DamageCase{"CutAtAUnit",
                   [](std::vector<std::byte>& d) { d.resize(5000192); },
                   Verdict::kLost, 5000192, UnitKind::kMissing},
        DamageCase{"CutInsideAUnit",
                   [](std::vector<std::byte>& d) { d.resize(5000100); },
                   Verdict::kLost, 5000100, UnitKind::kMissing, 65536},
        DamageCase{"ExtraBytes",
                   [](std::vector<std::byte>& d) {
                     d.resize(d.size() + 100, std::byte{7});
                   },
                   Verdict::kLost, std::nullopt, std::nullopt},
        DamageCase{"UnitOfAnOlderRun",
                   [](std::vector<std::byte>& d) {
                     Put(d, 4096, UnitOf(kOtherRun, kStartedMs - 1000, 4096));
                   },
                   Verdict::kLost, 4096 + 8, UnitKind::kStale},
        DamageCase{"UnitsOfALaterRun",
                   [](std::vector<std::byte>& d) {
                     Put(d, 8192, UnitOf(kOtherRun, kStartedMs + 1000, 8192));
                   },
                   Verdict::kUntested, 8192 + 8, UnitKind::kOverwritten},
        DamageCase{"UnitsSwapped",
                   [](std::vector<std::byte>& d) {
                     Put(d, 1024, UnitOf(kRun, kStartedMs, 1536));
                     Put(d, 1536, UnitOf(kRun, kStartedMs, 1024));
                   },
                   Verdict::kLost, 1024 + 25, UnitKind::kMisplaced},
        DamageCase{"UnitOfTheOtherFile",
                   [](std::vector<std::byte>& d) {
                     Put(d, 2048, UnitOf(kRun, kStartedMs, 2048, 1));
                   },
                   Verdict::kLost, 2048 + 16, UnitKind::kMisplaced},
        DamageCase{"OtherData",
                   [](std::vector<std::byte>& d) {
                     std::fill_n(d.begin() + 700000, 3, std::byte{0xAB});
                   },
                   Verdict::kLost, 700000, UnitKind::kForeign},
        DamageCase{"ShiftedByAUnit",
                   [](std::vector<std::byte>& d) {
                     d.insert(d.begin(), 512, std::byte{0});
                   },
                   Verdict::kLost, 0, UnitKind::kZeroed}),
    [](const testing::TestParamInfo<DamageCase>& info) {
      return std::string(info.param.name);
    });

// A read that fails part-way: what came is judged, the rest is unknown, not
// missing, as verify has it.
TEST_F(CheckRunTest, ReadFailingPartWayJudgesWhatCame) {
  Stamp();
  int reads = 0;
  api_.on_read = [&reads](std::int32_t) -> std::optional<netwrite::ReadResult> {
    if (++reads == 2) return netwrite::ReadResult{-1, 5};
    return std::nullopt;
  };
  Check();
  const FileTally& file = File(0);
  EXPECT_EQ(file.read_error, 5);
  EXPECT_EQ(file.finding.verified_bytes, netwrite::LargestWriteBlock());
  EXPECT_EQ(file.finding.bad_units, 0);
  EXPECT_EQ(VerdictOf(0), Verdict::kFailed);
}

// A check opens each file to read it and does nothing else to it: no
// creation, no write, no flush, no lock that keeps out another opening.
TEST_F(CheckRunTest, OnlyOpensReadsAndCloses) {
  Stamp();
  const std::vector<std::byte> before = Data(0);
  Check();
  const std::vector<std::string> expected = {"open to check " + FileName(0),
                                             "read 4194304",
                                             "read 4194304",
                                             "read 4194304",
                                             "read 4194304",
                                             "close",
                                             "open to check " + FileName(1),
                                             "read 4194304",
                                             "read 4194304",
                                             "read 4194304",
                                             "read 4194304",
                                             "close"};
  EXPECT_EQ(api_.calls, expected);
  EXPECT_EQ(Data(0), before);
  EXPECT_TRUE(api_.open_files.empty());
  EXPECT_EQ(VerdictOf(0), Verdict::kIntact);
  EXPECT_EQ(VerdictOf(1), Verdict::kIntact);
}

// Files held open by another program (as a run still going would hold
// them) are read all the same.
TEST_F(CheckRunTest, FileHeldElsewhereIsReadAllTheSame) {
  Stamp();
  const netwrite::OpenResult held = api_.OpenExclusiveRead(FileName(0));
  ASSERT_TRUE(netwrite::IsUsable(held.handle));
  Check();
  EXPECT_EQ(VerdictOf(0), Verdict::kIntact);
}

// The log tells what each file holds before the judgement, then the run
// judged against and each file's judgement by name.
TEST_F(CheckRunTest, LogSaysWhatItFoundBeforeItJudges) {
  Stamp();
  Resize(1, 4096);
  Check();
  const std::string found0 =
      "Found zeltest0.txt: 10486784 bytes, stamped by run C0FFEE0012345678 at "
      "2026-06-09T10:13:20.000Z (clock of the writing machine)";
  ASSERT_TRUE(Logged(found0));
  ASSERT_TRUE(Logged("zeltest1.txt: First bad byte at offset 4096: missing."));
  const auto at = [this](const std::string& text) {
    return std::find_if(sink_.lines.begin(), sink_.lines.end(),
                        [&text](const Line& line) {
                          return line.text.find(text) == 0;
                        }) -
           sink_.lines.begin();
  };
  EXPECT_LT(at(found0), at("Found zeltest1.txt: 4096 bytes"));
  EXPECT_LT(at("Found zeltest1.txt: 4096 bytes"), at("Comparing with what"));
  EXPECT_LT(at("Comparing with what"), at("zeltest0.txt: All 10486784"));
}

// Without --run the run most units claim is chosen, and said to be chosen;
// units of another run that started earlier are then stale.
TEST_F(CheckRunTest, ChoosesTheRunMostUnitsClaim) {
  Stamp(kOtherRun, kStarted - std::chrono::hours(1));
  const std::vector<std::byte> older = Data(1);
  Stamp();
  Data(1) = older;  // file 1 replaced by the older run's
  Put(Data(1), 0, UnitOf(kRun, kStartedMs, 0, 1));  // one unit of ours
  Check();
  ASSERT_TRUE(listeners_.tally.checked_run().has_value());
  EXPECT_FALSE(listeners_.tally.checked_run()->named);
  EXPECT_EQ(listeners_.tally.run_id(), kRun);
  EXPECT_EQ(VerdictOf(0), Verdict::kIntact);
  EXPECT_EQ(File(1).finding.first_bad_offset, 512 + 8);
  EXPECT_EQ(File(1).finding.bad_kind, UnitKind::kStale);
  EXPECT_TRUE(
      Logged("Found zeltest1.txt: 10486784 bytes, stamped by run "
             "0123456789ABCDEF"));
}

// Two runs that as many units claim: the later one is chosen, so the file
// of the earlier one reads as stale (data lost), not as overwritten.
TEST_F(CheckRunTest, OfTwoRunsAsManyClaimTheLaterOneIsChosen) {
  Stamp(kOtherRun, kStarted - std::chrono::hours(1));
  const std::vector<std::byte> older = Data(0);
  Stamp();
  Data(0) = older;
  Check();
  EXPECT_EQ(listeners_.tally.run_id(), kRun);
  EXPECT_EQ(VerdictOf(0), Verdict::kLost);
  EXPECT_EQ(File(0).finding.bad_kind, UnitKind::kStale);
  EXPECT_EQ(VerdictOf(1), Verdict::kIntact);
}

// With --run, the units of every other run are stale, also those of a run
// that started later.
TEST_F(CheckRunTest, NamedRunMakesEveryOtherRunStale) {
  Stamp(kOtherRun, kStarted + std::chrono::hours(1));
  Check(kRun);
  ASSERT_TRUE(listeners_.tally.checked_run().has_value());
  EXPECT_TRUE(listeners_.tally.checked_run()->named);
  EXPECT_EQ(listeners_.tally.checked_run()->claimed_units, 0);
  for (int index : {0, 1}) {
    EXPECT_EQ(VerdictOf(index), Verdict::kLost);
    EXPECT_EQ(File(index).finding.first_bad_offset, 8);
    EXPECT_EQ(File(index).finding.bad_kind, UnitKind::kStale);
    EXPECT_EQ(File(index).finding.bad_units, 20482);
  }
}

// A missing file is lost while the other one is there; with neither, the
// folder was not tested.
TEST_F(CheckRunTest, MissingFiles) {
  Stamp();
  api_.files.erase(FileName(1));
  Check();
  EXPECT_TRUE(File(1).absent);
  EXPECT_EQ(VerdictOf(1), Verdict::kLost);
  EXPECT_EQ(VerdictOf(0), Verdict::kIntact);
  EXPECT_TRUE(
      Logged("zeltest1.txt is not there: error 2: The system cannot "
             "find the file specified"));
}

TEST_F(CheckRunTest, NoTestFilesIsUntested) {
  Check();
  EXPECT_EQ(VerdictOf(0), Verdict::kUntested);
  EXPECT_EQ(VerdictOf(1), Verdict::kUntested);
  EXPECT_EQ(listeners_.tally.verdict(), Verdict::kUntested);
  EXPECT_EQ(listeners_.tally.run_id(), 0u);
}

}  // namespace
}  // namespace netwrite_test
