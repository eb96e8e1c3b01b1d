// zelnettest stamp through one client of the share fixture's Samba server,
// then zelnettest check somewhere else: through a second, independent
// client (another smbnetfs process with its own SMB connection), on the
// folder the server serves, after the server and its client restarted,
// and after the server's copy was damaged. A check reads what the server
// keeps, not what the writing client remembers, and never changes it.
//
// Each test file holds 10486784 bytes: 20482 units of 512 bytes.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/shares/second_client.h"
#include "tests/shares/stamp_check_run.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"

namespace shares {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFileSize = 10486784;
constexpr char kAllUnits[] = "20482";
const char* const kFiles[] = {"zeltest0.txt", "zeltest1.txt"};
const char* const kBuffering[] = {"buffered", "unbuffered"};

// Both files intact, every byte read back, and the result names the run.
void ExpectIntact(const RunResult& check, const std::string& run_id) {
  EXPECT_EQ(check.exit_code, 0);
  for (const char* file : kFiles) {
    const std::string summary = SummaryOf(check, file);
    SCOPED_TRACE(summary);
    ASSERT_NE(summary, "") << "no summary of " << file;
    EXPECT_EQ(JsonField(summary, "test"), "\"check\"");
    EXPECT_EQ(JsonField(summary, "verdict"), "\"intact\"");
    EXPECT_EQ(JsonField(summary, "verified_bytes"), std::to_string(kFileSize));
    EXPECT_EQ(JsonField(summary, "bad_units"), "0");
    EXPECT_EQ(JsonField(summary, "first_bad_offset"), "null");
  }
  const std::string result = ResultLine(check);
  SCOPED_TRACE(result);
  EXPECT_EQ(JsonField(result, "test"), "\"check\"");
  EXPECT_EQ(JsonField(result, "run_id"), JsonString(run_id));
  EXPECT_EQ(JsonField(result, "verdict"), "\"intact\"");
  EXPECT_EQ(JsonField(result, "exit_status"), "0");
}

// The tests of a run stamped through the first client into the folder
// "run" of the public share.
class CheckTest : public TwoClientsTest {
 protected:
  // The test returns if HasFatalFailure().
  void StampThroughFirstClient() {
    scratch_.Folder("public/run");
    stamp_ = Stamp(FirstClientRun());
    ASSERT_EQ(stamp_.run.exit_code, 0);
    ASSERT_NE(stamp_.run_id, "");
  }

  // The run's folder as the server keeps it, and through each client.
  std::string ServerRun() const { return public_folder_ + "/run"; }
  std::string FirstClientRun() const { return MountedShare("public") + "/run"; }
  std::string SecondClientRun() const {
    return SecondClientShare("public") + "/run";
  }

  StampRun stamp_;
};

// The second client has read an earlier run of the same files first: a
// view of them that it kept from then would show as stale.
TEST_F(CheckTest, StampedThroughOneClientIntactThroughAnother) {
  ASSERT_NO_FATAL_FAILURE(MountSecondClient());
  ASSERT_NO_FATAL_FAILURE(StampThroughFirstClient());
  const std::string earlier_id = stamp_.run_id;
  ExpectIntact(Check(SecondClientRun()), earlier_id);

  ASSERT_NO_FATAL_FAILURE(StampThroughFirstClient());
  ASSERT_NE(stamp_.run_id, earlier_id);

  ExpectIntact(Check(SecondClientRun()), stamp_.run_id);
}

TEST_F(CheckTest, StampedThroughOneClientIntactAfterTheServerRestarted) {
  ASSERT_NO_FATAL_FAILURE(StampThroughFirstClient());

  ASSERT_NO_FATAL_FAILURE(RestartServerAndClient());

  ExpectIntact(Check(FirstClientRun()), stamp_.run_id);
}

// The whole round as a user reads it: the command that stamp prints at its
// end, run by an administrator on the folder the server serves.
TEST_F(CheckTest, TheCommandStampPrintsFindsTheRunOnTheServer) {
  scratch_.Folder("public/run");
  const std::string folder = FirstClientRun();

  const TextRun stamp = RunText("stamp", folder);
  ASSERT_EQ(stamp.exit_code, 0) << stamp.out;
  const std::string command_intro =
      "Summary: to check it from anywhere: zelnettest check ";
  const std::size_t command_at = stamp.out.rfind(command_intro);
  ASSERT_NE(command_at, std::string::npos) << stamp.out;
  const std::size_t run_at = stamp.out.find(" --run ", command_at);
  ASSERT_NE(run_at, std::string::npos) << stamp.out;
  const std::string run_id = stamp.out.substr(run_at + 7, 16);
  // The mounted share's name needs no quotes in a shell.
  EXPECT_EQ(stamp.out.substr(command_at),
            command_intro + folder + " --run " + run_id + "\n");
  EXPECT_NE(stamp.out.find("Summary: run id " + run_id + ", started "),
            std::string::npos)
      << stamp.out;

  const TextRun check = RunText("check", ServerRun(), run_id);

  EXPECT_EQ(check.exit_code, 0) << check.out;
  for (int file_index = 0; file_index < 2; ++file_index) {
    const std::string file = kFiles[file_index];
    EXPECT_NE(
        check.out.find("Found " + file + ": " + std::to_string(kFileSize) +
                       " bytes, stamped by run " + run_id + " at "),
        std::string::npos)
        << check.out;
    EXPECT_NE(
        check.out.find("Summary: " + file + " (" + kBuffering[file_index] +
                       "): " + std::to_string(kFileSize) +
                       " bytes read back intact\n"),
        std::string::npos)
        << check.out;
  }
  EXPECT_NE(check.out.find("Summary: run id " + run_id + ", written "),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("(clock of the writing machine)"), std::string::npos)
      << check.out;
}

// How a test damages the server's copy between the stamp and the check.
enum class Damage {
  kNone,
  kChangeBytes,      // each byte of the range made another, never zero
  kZeroBytes,        // the range zeroed
  kCut,              // the file cut short at the offset
  kEarlierRunsFile,  // the file replaced by an earlier run's
};

// Which run the check is told to expect.
enum class Expect {
  kMostUnits,   // none: the run most units claim
  kStampedRun,  // --run with the stamped run's id
  kEarlierRun,  // --run with an earlier run's id
};

// The first bad byte lies in [from, to]: exact unless it depends on where
// two random run ids first differ (the stamp's bytes 8 to 15).
struct OffsetRange {
  std::int64_t from;
  std::int64_t to;
};

struct DamageCase {
  const char* name;
  Damage damage;
  int file_index;  // the file damaged
  std::int64_t offset;
  std::int64_t length;  // bytes changed, for kChangeBytes and kZeroBytes
  Expect expect;
  // What the check finds in each file: bad_kind and bad_units as JSON
  // texts, "null" and "0" for an intact one.
  struct Found {
    const char* bad_kind;
    std::optional<OffsetRange> first_bad;
    const char* bad_units;
  } found[2];
};
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

constexpr DamageCase::Found kIntactFile = {"null", std::nullopt, "0"};
constexpr OffsetRange kRunIdBytes = {8, 15};

const DamageCase kDamageCases[] = {
    // Bytes 101 to 200 of the unit at 999936.
    {"changed_bytes",
     Damage::kChangeBytes,
     0,
     1000037,
     100,
     Expect::kMostUnits,
     {{"\"foreign\"", OffsetRange{1000037, 1000037}, "1"}, kIntactFile}},
    // From byte 3 of the unit at 2867200 into the unit at 2871808.
    {"zeroed_bytes",
     Damage::kZeroBytes,
     1,
     2867203,
     5000,
     Expect::kMostUnits,
     {kIntactFile, {"\"zeroed\"", OffsetRange{2867203, 2867203}, "10"}}},
    // 100 bytes into the unit at 7340032: that unit and the 6145 after it.
    {"cut_short",
     Damage::kCut,
     0,
     7340132,
     0,
     Expect::kMostUnits,
     {{"\"missing\"", OffsetRange{7340132, 7340132}, "6146"}, kIntactFile}},
    {"earlier_runs_file",
     Damage::kEarlierRunsFile,
     1,
     0,
     0,
     Expect::kStampedRun,
     {kIntactFile, {"\"stale\"", kRunIdBytes, kAllUnits}}},
    // As many units of each run: the later one is taken, so that the file
    // that an older run's replaced reads as stale.
    {"earlier_runs_file_run_not_given",
     Damage::kEarlierRunsFile,
     0,
     0,
     0,
     Expect::kMostUnits,
     {{"\"stale\"", kRunIdBytes, kAllUnits}, kIntactFile}},
    // Nothing damaged, but the check expects another run: every unit of
    // the run that is there is stale.
    {"other_run_expected",
     Damage::kNone,
     0,
     0,
     0,
     Expect::kEarlierRun,
     {{"\"stale\"", kRunIdBytes, kAllUnits},
      {"\"stale\"", kRunIdBytes, kAllUnits}}},
};

// Changes or zeroes `length` bytes of the file from `offset` on.
void OverwriteBytes(const std::string& path, std::int64_t offset,
                    std::int64_t length, bool zero) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ASSERT_EQ(::pread(fd, bytes.data(), bytes.size(), offset), length);
  // The fill never holds a zero byte, so a changed byte that became zero
  // would still differ; flipping the lowest bit makes every byte differ.
  for (char& byte : bytes) byte = zero ? '\0' : static_cast<char>(byte ^ 1);
  EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), length);
  EXPECT_EQ(::close(fd), 0);
}

class CheckDamageTest : public CheckTest,
                        public testing::WithParamInterface<DamageCase> {
 protected:
  // The server's copy of the run's file.
  std::string ServerFile(int file_index) const {
    return ServerRun() + "/" + kFiles[file_index];
  }

  void DamageServerCopy(const DamageCase& row) {
    const std::string path = ServerFile(row.file_index);
    switch (row.damage) {
      case Damage::kNone:
        return;
      case Damage::kChangeBytes:
      case Damage::kZeroBytes:
        OverwriteBytes(path, row.offset, row.length,
                       row.damage == Damage::kZeroBytes);
        return;
      case Damage::kCut:
        ASSERT_EQ(::truncate(path.c_str(), row.offset), 0) << path;
        return;
      case Damage::kEarlierRunsFile:
        fs::copy_file(public_folder_ + "/earlier/" + kFiles[row.file_index],
                      path, fs::copy_options::overwrite_existing);
        return;
    }
  }

  // The summary names the first bad byte and its kind as the row says;
  // returns the offset it names ("null" when none).
  static std::string ExpectFound(const std::string& summary,
                                 const DamageCase::Found& found) {
    SCOPED_TRACE(summary);
    EXPECT_EQ(JsonField(summary, "bad_kind"), found.bad_kind);
    EXPECT_EQ(JsonField(summary, "bad_units"), found.bad_units);
    const std::string offset = JsonField(summary, "first_bad_offset");
    if (!found.first_bad) {
      EXPECT_EQ(offset, "null");
      EXPECT_EQ(JsonField(summary, "verdict"), "\"intact\"");
      return offset;
    }
    EXPECT_EQ(JsonField(summary, "verdict"), "\"lost\"");
    if (offset.empty() || offset.find_first_not_of("0123456789") == 0) {
      ADD_FAILURE() << "no first bad offset: " << offset;
      return offset;
    }
    EXPECT_GE(std::stoll(offset), found.first_bad->from);
    EXPECT_LE(std::stoll(offset), found.first_bad->to);
    return offset;
  }
};

TEST_P(CheckDamageTest, FirstBadByteAndItsKindThroughAnotherClient) {
  const DamageCase& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(MountSecondClient());
  std::string earlier_id;
  if (row.damage == Damage::kEarlierRunsFile ||
      row.expect == Expect::kEarlierRun) {
    scratch_.Folder("public/earlier");
    earlier_id = Stamp(MountedShare("public") + "/earlier").run_id;
    ASSERT_NE(earlier_id, "");
  }
  ASSERT_NO_FATAL_FAILURE(StampThroughFirstClient());
  ASSERT_NO_FATAL_FAILURE(DamageServerCopy(row));

  const std::string expected_id =
      row.expect == Expect::kEarlierRun ? earlier_id : stamp_.run_id;
  const std::string given_id =
      row.expect == Expect::kMostUnits ? "" : expected_id;
  const RunResult check = Check(SecondClientRun(), given_id);
  const TextRun text = RunText("check", SecondClientRun(), given_id);

  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(text.exit_code, 1);
  const std::string result = ResultLine(check);
  EXPECT_EQ(JsonField(result, "run_id"), JsonString(expected_id)) << result;
  EXPECT_EQ(JsonField(result, "verdict"), "\"lost\"") << result;
  EXPECT_EQ(JsonField(result, "exit_status"), "1") << result;
  for (int file_index = 0; file_index < 2; ++file_index) {
    const std::string file = kFiles[file_index];
    const std::string summary = SummaryOf(check, file);
    ASSERT_NE(summary, "") << "no summary of " << file;
    const std::string offset = ExpectFound(summary, row.found[file_index]);
    if (offset == "null") continue;
    // The text names the same byte and kind.
    const std::string kind(row.found[file_index].bad_kind);
    EXPECT_NE(text.out.find("first bad byte at offset " + offset + " (" +
                            kind.substr(1, kind.size() - 2)),
              std::string::npos)
        << text.out;
  }
  // What each file is before it is judged: its size on the server and the
  // run its first unit names.
  for (int file_index = 0; file_index < 2; ++file_index) {
    const bool replaced =
        row.damage == Damage::kEarlierRunsFile && file_index == row.file_index;
    EXPECT_NE(text.out.find(std::string("Found ") + kFiles[file_index] + ": " +
                            std::to_string(FileSizeOf(ServerFile(file_index))) +
                            " bytes, stamped by run " +
                            (replaced ? earlier_id : stamp_.run_id) + " at "),
              std::string::npos)
        << text.out;
  }
  // The run judged against, and when it wrote as its units say: a run that
  // no unit of these files names has no such time to tell.
  const std::size_t run_at = text.out.find("Summary: run id " + expected_id);
  ASSERT_NE(run_at, std::string::npos) << text.out;
  const std::string line =
      text.out.substr(run_at, text.out.find('\n', run_at) - run_at);
  const bool units_name_the_run = row.expect != Expect::kEarlierRun;
  EXPECT_EQ(line.find(", written ") != std::string::npos, units_name_the_run)
      << line;
  EXPECT_EQ(line.find("(clock of the writing machine)") != std::string::npos,
            units_name_the_run)
      << line;
  EXPECT_EQ(line.find("the run most units claim") != std::string::npos,
            row.expect == Expect::kMostUnits)
      << line;
}

INSTANTIATE_TEST_SUITE_P(ServerCopy, CheckDamageTest,
                         testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                           return std::string(info.param.name);
                         });

// One file gone from the server: the other is judged as ever, the gone one
// is named as not there, and the run has lost data.
TEST_F(CheckTest, FileGoneFromTheServerIsLost) {
  ASSERT_NO_FATAL_FAILURE(MountSecondClient());
  ASSERT_NO_FATAL_FAILURE(StampThroughFirstClient());
  ASSERT_TRUE(fs::remove(ServerRun() + "/zeltest1.txt"));

  const RunResult check = Check(SecondClientRun());
  const TextRun text = RunText("check", SecondClientRun());

  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(text.exit_code, 1);
  EXPECT_EQ(JsonField(SummaryOf(check, "zeltest0.txt"), "verdict"),
            "\"intact\"");
  const std::string gone = SummaryOf(check, "zeltest1.txt");
  EXPECT_EQ(JsonField(gone, "verdict"), "\"lost\"") << gone;
  EXPECT_EQ(JsonField(gone, "there"), "false") << gone;
  const std::string result = ResultLine(check);
  EXPECT_EQ(JsonField(result, "run_id"), JsonString(stamp_.run_id)) << result;
  EXPECT_EQ(JsonField(result, "verdict"), "\"lost\"") << result;
  EXPECT_NE(text.out.find("zeltest1.txt is not there: error 2: "),
            std::string::npos)
      << text.out;
}

// What a check may not change.
struct FileState {
  std::int64_t size = -1;
  std::int64_t modified_ns = -1;
  std::string content;

  bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
  struct stat status = {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {status.st_size,
          status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec,
          ReadFile(path)};
}

std::vector<FileState> StatesOf(const std::string& folder) {
  std::vector<FileState> states;
  for (const char* file : kFiles)
    states.push_back(StateOf(folder + "/" + file));
  return states;
}

// The file immutable (chattr +i) while it lives: even root cannot open it
// for writing, so whatever opens it must open it read-only.
class Immutable {
 public:
  explicit Immutable(const std::string& path) : path_(path) {
    problem_ = SetFlag(true);
  }
  ~Immutable() {
    if (problem_.empty()) {
      EXPECT_EQ(SetFlag(false), "") << path_;
    }
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  const std::string& problem() const { return problem_; }

 private:
  std::string SetFlag(bool on) const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + path_;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done ? "" : "the file system of " + path_ + " has no immutable flag";
  }

  std::string path_;
  std::string problem_;
};

// A damaged file as well as an intact one: the check reads both to their
// ends, through the other client and on the server.
TEST_F(CheckTest, ChangesNoFileItChecks) {
  ASSERT_NO_FATAL_FAILURE(MountSecondClient());
  ASSERT_NO_FATAL_FAILURE(StampThroughFirstClient());
  OverwriteBytes(ServerRun() + "/zeltest0.txt", 5000000, 10, false);
  const std::vector<FileState> before = StatesOf(ServerRun());
  ASSERT_EQ(before[0].size, kFileSize);
  ASSERT_EQ(before[1].size, kFileSize);

  for (const std::string& folder : {SecondClientRun(), ServerRun()}) {
    SCOPED_TRACE(folder);
    const RunResult check = Check(folder, stamp_.run_id);
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_EQ(JsonField(SummaryOf(check, "zeltest0.txt"), "verdict"),
              "\"lost\"");
    EXPECT_EQ(JsonField(SummaryOf(check, "zeltest1.txt"), "verdict"),
              "\"intact\"");
    EXPECT_TRUE(StatesOf(ServerRun()) == before);
  }
}

// Files that nobody may open for writing: a check that opened them so
// would fail.
TEST_F(CheckTest, ReadsFilesThatCannotBeWritten) {
  ASSERT_NO_FATAL_FAILURE(StampThroughFirstClient());
  const Immutable first(ServerRun() + "/zeltest0.txt");
  const Immutable second(ServerRun() + "/zeltest1.txt");
  if (!first.problem().empty()) GTEST_SKIP() << first.problem();
  ASSERT_EQ(second.problem(), "");

  ExpectIntact(Check(ServerRun()), stamp_.run_id);
  ExpectIntact(Check(FirstClientRun()), stamp_.run_id);
}

// A check takes no lock: files that another program holds with the lock a
// stamp or verify run takes (a run still going) are read all the same.
TEST_F(CheckTest, ReadsFilesAnotherProgramHolds) {
  ASSERT_NO_FATAL_FAILURE(StampThroughFirstClient());
  const FileHolder first(ServerRun() + "/zeltest0.txt");
  const FileHolder second(ServerRun() + "/zeltest1.txt");
  ASSERT_EQ(first.problem(), "");
  ASSERT_EQ(second.problem(), "");

  ExpectIntact(Check(ServerRun()), stamp_.run_id);
}

// A folder without test files stays as it was: nothing created.
TEST_F(CheckTest, CreatesNothingInAFolderWithoutTestFiles) {
  const std::string server_folder = scratch_.Folder("public/empty");

  const RunResult check = Check(MountedShare("public") + "/empty");

  EXPECT_EQ(check.exit_code, 1);
  const std::string result = ResultLine(check);
  EXPECT_EQ(JsonField(result, "verdict"), "\"untested\"") << result;
  EXPECT_TRUE(fs::is_empty(server_folder));
}

}  // namespace
}  // namespace shares
