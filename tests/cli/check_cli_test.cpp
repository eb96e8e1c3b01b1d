// zelnettest stamp and check as a user runs them, on real folders in
// memory: stamp, then check, with damage done to the files in between as a
// server or another client would do it, and the command line's rules for
// --run. The share tests run the same commands across separate clients.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/text_lines.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

using cli_test::Lines;
using zel_test::RunResult;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool HasLine(const std::string& out, const std::string& start) {
  const std::vector<std::string> lines = Lines(out);
  return std::any_of(lines.begin(), lines.end(), [&start](const auto& line) {
    return line.rfind(start, 0) == 0;
  });
}

class CheckCliTest : public zel_test::TempFolderTest {
 protected:
  CheckCliTest() : TempFolderTest("zelcheck") {}

  RunResult Zelnettest(std::vector<std::string> args) {
    args.insert(args.begin(), ZELNETTEST_PATH);
    args.insert(args.begin() + 1, "--color=never");
    return zel_test::Run(args);
  }
  fs::path File(int index) const {
    return dir_ / ("zeltest" + std::to_string(index) + ".txt");
  }
  // Stamps the folder; returns the run id that stamp's last line names.
  std::string Stamp() {
    const RunResult stamp = Zelnettest({"-q", "stamp", dir_.string()});
    EXPECT_EQ(stamp.ExitCode(), 0) << stamp.out << stamp.err;
    const std::vector<std::string> lines = Lines(stamp.out);
    std::smatch id;
    static const std::regex command(
        R"(Summary: to check it from anywhere: zelnettest check (\S+) --run ([0-9A-F]{16}))");
    if (lines.empty() || !std::regex_match(lines.back(), id, command)) {
      ADD_FAILURE() << "no check command at the end: " << stamp.out;
      return std::string();
    }
    EXPECT_EQ(id[1].str(), dir_.string());
    EXPECT_EQ(lines[lines.size() - 2].rfind(
                  "Summary: run id " + id[2].str() + ", started ", 0),
              0u)
        << stamp.out;
    return id[2].str();
  }
};

TEST_F(CheckCliTest, StampThenCheckIsIntact) {
  const std::string id = Stamp();
  ASSERT_FALSE(id.empty());
  for (const std::vector<std::string>& run :
       {std::vector<std::string>{"check", dir_.string(), "--run", id},
        std::vector<std::string>{"check", "--run=" + id, dir_.string()},
        std::vector<std::string>{"check", dir_.string()}}) {
    const RunResult check = Zelnettest(run);
    EXPECT_EQ(check.ExitCode(), 0) << check.out << check.err;
    EXPECT_TRUE(HasLine(check.out,
                        "    Found zeltest0.txt: 10486784 bytes, "
                        "stamped by run " +
                            id + " at "))
        << check.out;
    const std::string chosen =
        run.size() == 2 ? ", the run most units claim" : std::string();
    static const std::regex run_line(
        R"(Summary: run id ([0-9A-F]{16}), written \S+Z \(clock of the writing machine\)(.*))");
    const std::vector<std::string> lines = Lines(check.out);
    const auto at =
        std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
          return line.rfind("Summary: ", 0) == 0;
        });
    std::smatch found;
    ASSERT_TRUE(at != lines.end() && std::regex_match(*at, found, run_line))
        << check.out;
    EXPECT_EQ(found[1].str(), id);
    EXPECT_EQ(found[2].str(), chosen);
    EXPECT_EQ(*(at + 1),
              "Summary: zeltest0.txt (buffered): 10486784 bytes read back "
              "intact");
    EXPECT_EQ(*(at + 2),
              "Summary: zeltest1.txt (unbuffered): 10486784 bytes read back "
              "intact");
  }
}

// A check changes nothing: size, modification time and content are the
// same after it.
TEST_F(CheckCliTest, CheckLeavesTheFilesAsTheyWere) {
  ASSERT_FALSE(Stamp().empty());
  struct stat before[2];
  std::string content[2];
  for (int i : {0, 1}) {
    ASSERT_EQ(::stat(File(i).c_str(), &before[i]), 0);
    content[i] = ReadAll(File(i));
  }
  EXPECT_EQ(Zelnettest({"-q", "check", dir_.string()}).ExitCode(), 0);
  for (int i : {0, 1}) {
    struct stat after;
    ASSERT_EQ(::stat(File(i).c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before[i].st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before[i].st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec);
    EXPECT_EQ(ReadAll(File(i)), content[i]);
  }
}

// Another program that holds a test file locked does not keep a check
// out, as it keeps out a run that writes.
TEST_F(CheckCliTest, FileLockedElsewhereIsCheckedAllTheSame) {
  ASSERT_FALSE(Stamp().empty());
  const int fd = ::open(File(0).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const RunResult check = Zelnettest({"-q", "check", dir_.string()});
  const RunResult stamp = Zelnettest({"-q", "stamp", dir_.string()});
  ::close(fd);
  EXPECT_EQ(check.ExitCode(), 0) << check.out << check.err;
  EXPECT_EQ(stamp.ExitCode(), 6) << stamp.out << stamp.err;
}

struct DamageCase {
  const char* name;
  // Damages zeltest0.txt's bytes.
  std::function<void(std::string&)> damage;
  std::string words;  // what zeltest0.txt's summary line ends with
};
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class CheckDamageCliTest : public CheckCliTest,
                           public testing::WithParamInterface<DamageCase> {};

TEST_P(CheckDamageCliTest, NamesOffsetAndKind) {
  const std::string id = Stamp();
  std::string bytes = ReadAll(File(0));
  GetParam().damage(bytes);
  WriteAll(File(0), bytes);
  const RunResult check =
      Zelnettest({"-q", "check", dir_.string(), "--run", id});
  EXPECT_EQ(check.ExitCode(), 1) << check.out;
  const std::vector<std::string> lines = Lines(check.out);
  ASSERT_GE(lines.size(), 3u) << check.out;
  const std::string& line = lines[1];
  EXPECT_EQ(line.rfind("Summary: zeltest0.txt (buffered): ", 0), 0u) << line;
  EXPECT_NE(line.find(GetParam().words), std::string::npos) << line;
  EXPECT_EQ(lines[2],
            "Summary: zeltest1.txt (unbuffered): 10486784 bytes read back "
            "intact");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CheckDamageCliTest,
    testing::Values(
        DamageCase{"BytesChanged",
                   [](std::string& b) { b.replace(300000, 4, "ABCD"); },
                   "first bad byte at offset 300000 (foreign: other data)"},
        DamageCase{"BytesZeroed",
                   [](std::string& b) { b.replace(100, 2, 2, '\0'); },
                   "first bad byte at offset 100 (zeroed: zeros in place of "
                   "the data)"},
        DamageCase{"CutShort", [](std::string& b) { b.resize(1048576); },
                   "first bad byte at offset 1048576 (missing: the file ends "
                   "before it)"},
        DamageCase{"LongerThanWritten",
                   [](std::string& b) { b.append(1000, 'x'); },
                   "the file holds 1000 bytes more than the 10486784 written, "
                   "which read back intact"}),
    [](const testing::TestParamInfo<DamageCase>& info) {
      return std::string(info.param.name);
    });

// A file replaced by another run's: stale, where that run's units begin,
// whichever of the two runs started first, when the check names its run.
TEST_F(CheckCliTest, FileOfAnotherRunIsStale) {
  const std::string first = Stamp();
  const std::string older = ReadAll(File(0));
  const std::string id = Stamp();
  ASSERT_NE(first, id);
  WriteAll(File(0), older);
  for (const std::string& run : {id, first}) {
    const RunResult check =
        Zelnettest({"-q", "check", dir_.string(), "--run", run});
    EXPECT_EQ(check.ExitCode(), 1) << check.out;
    const int stale = run == id ? 0 : 1;
    EXPECT_TRUE(
        HasLine(check.out, "Summary: zeltest" + std::to_string(stale) + ".txt"))
        << check.out;
    EXPECT_NE(check.out.find("first bad byte at offset 8 (stale: old data of "
                             "another run)"),
              std::string::npos)
        << check.out;
  }
}

TEST_F(CheckCliTest, FolderWithoutTestFilesIsUntested) {
  const RunResult check = Zelnettest({"-q", "check", dir_.string()});
  EXPECT_EQ(check.ExitCode(), 1);
  const std::vector<std::string> lines = Lines(check.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Summary: no test files in " + dir_.string() +
                          ": neither zeltest0.txt nor zeltest1.txt is there, "
                          "so nothing was checked (zelnettest stamp writes "
                          "them)");
  const RunResult json = Zelnettest({"--json", "check", dir_.string()});
  EXPECT_EQ(json.ExitCode(), 1);
  const std::vector<std::string> objects = Lines(json.out);
  ASSERT_FALSE(objects.empty());
  EXPECT_EQ(objects.back().rfind("{\"result\": {\"test\": \"check\"", 0), 0u);
  EXPECT_NE(objects.back().find("\"run_id\": null"), std::string::npos);
  EXPECT_NE(
      objects.back().find("\"verdict\": \"untested\", \"exit_status\": 1"),
      std::string::npos)
      << objects.back();
  EXPECT_FALSE(fs::exists(File(0)));  // nothing created
}

TEST_F(CheckCliTest, OneFileMissingIsLost) {
  ASSERT_FALSE(Stamp().empty());
  fs::remove(File(1));
  const RunResult check = Zelnettest({"check", dir_.string()});
  EXPECT_EQ(check.ExitCode(), 1);
  EXPECT_TRUE(HasLine(check.out,
                      "    zeltest1.txt is not there: error 2: No such file or "
                      "directory"))
      << check.out;
  EXPECT_TRUE(HasLine(check.out,
                      "Summary: zeltest1.txt (unbuffered): not there, error 2: "
                      "No such file or directory"))
      << check.out;
}

TEST_F(CheckCliTest, JsonNamesTheTestAndTheRun) {
  const std::string id = Stamp();
  const RunResult check =
      Zelnettest({"--json", "-q", "check", dir_.string(), "--run", id});
  EXPECT_EQ(check.ExitCode(), 0);
  const std::vector<std::string> objects = Lines(check.out);
  ASSERT_EQ(objects.size(), 4u) << check.out;
  for (int i : {0, 1}) {
    EXPECT_EQ(objects[i].rfind("{\"summary\": {\"test\": \"check\"", 0), 0u);
    EXPECT_NE(objects[i].find("\"claimed_run_id\": \"" + id + "\""),
              std::string::npos);
    EXPECT_NE(objects[i].find("\"verdict\": \"intact\""), std::string::npos);
  }
  EXPECT_NE(objects[3].find("\"run_id\": \"" + id + "\""), std::string::npos);
  const RunResult stamp = Zelnettest({"--json", "-q", "stamp", dir_.string()});
  const std::vector<std::string> stamped = Lines(stamp.out);
  ASSERT_EQ(stamped.size(), 4u) << stamp.out;
  EXPECT_NE(stamped[0].find("\"test\": \"stamp\""), std::string::npos);
  EXPECT_NE(stamped[0].find("\"verdict\": \"passed\""), std::string::npos);
  EXPECT_EQ(stamped[3].rfind("{\"result\": {\"test\": \"stamp\"", 0), 0u);
}

// The metrics file of a check, for the same alerts as verify's.
TEST_F(CheckCliTest, MetricsNameTheCheck) {
  ASSERT_FALSE(Stamp().empty());
  const fs::path metrics = dir_ / "check.prom";
  const RunResult check =
      Zelnettest({"-q", "--metrics", metrics.string(), "check", dir_.string()});
  EXPECT_EQ(check.ExitCode(), 0) << check.err;
  const std::string text = ReadAll(metrics);
  const std::string labels = "{test=\"check\",folder=\"" + dir_.string() +
                             "\",file=\"zeltest1.txt\",buffered=\"false\"}";
  EXPECT_NE(text.find("zelnettest_verified_bytes" + labels + " 10486784\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("zelnettest_bad_units" + labels + " 0\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("zelnettest_run_exit_status{test=\"check\""),
            std::string::npos);
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // the folder follows
  std::string message;
};
void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class CheckUsageTest : public CheckCliTest,
                       public testing::WithParamInterface<UsageCase> {};

TEST_P(CheckUsageTest, IsAUsageError) {
  std::vector<std::string> args = GetParam().args;
  args.push_back(dir_.string());
  const RunResult run = Zelnettest(args);
  EXPECT_EQ(run.ExitCode(), 2);
  EXPECT_EQ(run.err.rfind("zelnettest: " + GetParam().message, 0), 0u)
      << run.err;
  EXPECT_TRUE(fs::is_empty(dir_));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CheckUsageTest,
    testing::Values(
        UsageCase{"RunWithVerify",
                  {"--run", "0123456789ABCDEF", "verify"},
                  "--run names the run that check judges the test files "
                  "against; verify takes no run"},
        UsageCase{"RunWithStamp",
                  {"stamp", "--run=1"},
                  "--run names the run that check judges the test files "
                  "against; stamp takes no run"},
        UsageCase{"RunNotHex",
                  {"check", "--run", "12345G"},
                  "invalid --run ID '12345G'"},
        UsageCase{"RunTooLong",
                  {"check", "--run", "0123456789ABCDEF0"},
                  "invalid --run ID"},
        UsageCase{"RunZero", {"check", "--run=0"}, "invalid --run ID '0'"},
        UsageCase{"SettleWithCheck",
                  {"--settle", "1s", "check"},
                  "--settle waits before verify's read-back"},
        UsageCase{"PlotWithStamp",
                  {"--plot", "x.svg", "stamp"},
                  "--plot charts the write and limit tests, not stamp"}),
    [](const testing::TestParamInfo<UsageCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(CheckCliTest, RunNeedsAnId) {
  const RunResult run = Zelnettest({"check", dir_.string(), "--run"});
  EXPECT_EQ(run.ExitCode(), 2);
  EXPECT_EQ(run.err.rfind("zelnettest: --run needs an ID", 0), 0u) << run.err;
}

}  // namespace
