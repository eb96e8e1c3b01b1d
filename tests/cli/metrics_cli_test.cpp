// zelnettest's --metrics and --timeout as a process: what is a usage error,
// which metrics file is refused before anything is tested, and the file a
// run leaves (whole, with the run's exit status, nothing else beside it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status;
  std::string out;
  std::string err;
};

Ran Zelnettest(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ZELNETTEST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  zel_test::RunOptions options;
  options.limit = std::chrono::seconds(120);
  const zel_test::RunResult run = zel_test::Run(argv, options);
  return {run.ExitCode(), run.out, run.err};
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class MetricsCliTest : public zel_test::TempFolderTest {
 protected:
  MetricsCliTest() : TempFolderTest("zelmetrics") {}
};

struct UsageCase {
  std::vector<std::string> args;
  const char* message;
};

TEST_F(MetricsCliTest, OptionsWithoutAUsableValueAreUsageErrors) {
  const std::string folder = dir_.string();
  const UsageCase cases[] = {
      {{"write", folder, "--metrics"}, "--metrics needs a FILE"},
      {{"--metrics=", "write", folder}, "the metrics FILE is empty"},
      {{"write", folder, "--timeout"}, "--timeout needs a DURATION"},
      {{"--timeout", "0", "write", folder},
       "invalid --timeout value '0' (for example 90s, 10m or 1h30m)"},
      {{"--timeout=5d", "write", folder},
       "invalid --timeout value '5d' (for example 90s, 10m or 1h30m)"},
      {{"--timeout", "\x1b[2J", "write", folder},
       "invalid --timeout value '\\x1B[2J' (for example 90s, 10m or 1h30m)"},
  };
  for (const UsageCase& c : cases) {
    const Ran run = Zelnettest(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("zelnettest: ") + c.message +
                           "\nTry 'zelnettest --help' for more information.\n");
  }
  EXPECT_TRUE(fs::is_empty(dir_)) << "a usage error tested anyway";
}

// A metrics file that is not a regular file, or is one of the run's own
// test files, is refused before the test: nothing written, status 2.
TEST_F(MetricsCliTest, UnfitMetricsFileIsRefusedBeforeTheTest) {
  const fs::path fifo = dir_ / "fifo.prom";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = dir_ / "folder.prom";
  fs::create_directory(folder);
  const std::string test_file = (dir_ / "zeltest1.txt").string();
  for (const auto& [file, reason] :
       std::vector<std::pair<std::string, std::string>>{
           {fifo.string(), "not a regular file"},
           {folder.string(), "not a regular file"},
           {test_file, "it is one of the test files of this run"}}) {
    const Ran run = Zelnettest({"--metrics", file, "write", dir_.string()});
    EXPECT_EQ(run.status, 2) << file;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zelnettest: cannot create the metrics file '" + file +
                           "': " + reason + "\n");
  }
  EXPECT_FALSE(fs::exists(dir_ / "zeltest0.txt"));
}

// The file a run leaves: its exit status, the run's verdict, and no
// temporary file beside it; an old file of that name is replaced whole.
TEST_F(MetricsCliTest, RunLeavesItsFileWholeWithItsExitStatus) {
  const fs::path metrics = dir_ / "out" / "share.prom";
  fs::create_directories(metrics.parent_path());
  { std::ofstream(metrics) << "an earlier result\n"; }
  const Ran ok = Zelnettest({"-q", "--timeout", "2m", "--metrics",
                             metrics.string(), "write", dir_.string()});
  EXPECT_EQ(ok.status, 0) << ok.err;
  const std::string text = ReadAll(metrics);
  const std::string run = "{test=\"write\",folder=\"" + dir_.string() + "\"";
  EXPECT_NE(text.find("zelnettest_run_exit_status" + run + "} 0\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("zelnettest_run_verdict" + run + ",verdict=\"passed\"} 0\n"),
      std::string::npos)
      << text;
  EXPECT_EQ(text.find("earlier"), std::string::npos);
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(metrics.parent_path())) {
    beside.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(beside, std::vector<std::string>{"share.prom"});

  // A missing folder: every file fails, and the file says so.
  const Ran failed = Zelnettest({"-q", "--metrics", metrics.string(), "write",
                                 (dir_ / "missing").string()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(ReadAll(metrics).find("step=\"create\"} 2\n"), std::string::npos)
      << ReadAll(metrics);
}

// Another program holds a test file, as a run stuck on the share would: the
// text, the JSON and the metrics file all say that nothing was tested, with
// exit status 6, and the held file is left as it was.
TEST_F(MetricsCliTest, FileHeldByAnotherProgramIsUntestedInEveryForm) {
  const fs::path held = dir_ / "zeltest0.txt";
  { std::ofstream(held) << "not ours"; }
  const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const std::string folder = dir_.string();
  const std::string message =
      "zelnettest: a test file in '" + folder +
      "' is held by another run or program (a run still going, or one stuck "
      "on the share); nothing was tested\n";
  for (const char* test : {"write", "verify"}) {
    SCOPED_TRACE(test);
    const fs::path metrics = dir_ / (std::string(test) + ".prom");
    const Ran text =
        Zelnettest({"-q", "--metrics", metrics.string(), test, folder});
    EXPECT_EQ(text.status, 6);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, message);
    const std::string prom = ReadAll(metrics);
    EXPECT_NE(
        prom.find("zelnettest_run_verdict{test=\"" + std::string(test) +
                  "\",folder=\"" + folder + "\",verdict=\"untested\"} 3\n"),
        std::string::npos)
        << prom;
    EXPECT_NE(
        prom.find("zelnettest_run_exit_status{test=\"" + std::string(test) +
                  "\",folder=\"" + folder + "\"} 6\n"),
        std::string::npos)
        << prom;
    const Ran json = Zelnettest({"--json", test, folder});
    EXPECT_EQ(json.status, 6);
    EXPECT_NE(json.out.find("\"verdict\": \"untested\", \"exit_status\": 6}}"),
              std::string::npos)
        << json.out;
    EXPECT_EQ(json.out.find("\"verdict\": \"intact\""), std::string::npos);
    EXPECT_EQ(json.out.find("\"verdict\": \"passed\""), std::string::npos);
  }
  ::close(fd);
  EXPECT_EQ(ReadAll(held), "not ours");
  EXPECT_FALSE(fs::exists(dir_ / "zeltest1.txt"));
}

}  // namespace
