// zelnettest's summary, JSON summary and chart, run as a process on real
// folders, and checked by the tools a user would open them with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/text_lines.h"
#include "tests/sanitizers.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using cli_test::Lines;
using cli_test::LinesBeforeFolder;
using zel_test::RunResult;

class SummaryCliTest : public zel_test::TempFolderTest {
 protected:
  SummaryCliTest() : TempFolderTest("zelsummary") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    if (HasFatalFailure()) return;
    scratch_ = dir_ / "scratch";
    folder_ = dir_ / "folder";
    fs::create_directory(scratch_);
    fs::create_directory(folder_);
  }

  RunResult Zelnettest(std::vector<std::string> args) {
    args.insert(args.begin(), ZELNETTEST_PATH);
    return zel_test::Run(args);
  }

  fs::path scratch_;
  fs::path folder_;
};

// A test whose case names the test to run and whether its folder exists.
template <typename Case>
class RunCaseTest : public SummaryCliTest,
                    public testing::WithParamInterface<Case> {
 protected:
  // The folder the case's run is given.
  std::string CaseFolder() const {
    return (this->GetParam().missing ? folder_ / "missing" : folder_).string();
  }
};

struct QuietCase {
  const char* name;
  const char* test;
  bool missing;
  int status;
  std::string first;
};
// Shown in the test list and in failure messages.
void PrintTo(const QuietCase& c, std::ostream* out) { *out << c.name; }

using QuietTest = RunCaseTest<QuietCase>;

// -q prints the summary alone, and exits as the full run does.
TEST_P(QuietTest, OnlyTheSummaryAndTheSameExitStatus) {
  const std::string folder = CaseFolder();
  const RunResult full = Zelnettest({GetParam().test, folder});
  const RunResult quiet = Zelnettest({"--quiet", GetParam().test, folder});
  const RunResult q = Zelnettest({"-q", GetParam().test, folder});

  EXPECT_EQ(quiet.ExitCode(), GetParam().status) << quiet.err;
  EXPECT_EQ(full.ExitCode(), GetParam().status);
  const std::vector<std::string> lines = LinesBeforeFolder(quiet.out);
  ASSERT_EQ(lines.size(), 2u) << quiet.out;
  EXPECT_EQ(lines[0], GetParam().first);
  EXPECT_EQ(lines[1].rfind("Summary: zeltest1.txt (unbuffered): ", 0), 0u);
  // The full output ends with the same two lines after a blank one.
  const std::vector<std::string> all = LinesBeforeFolder(full.out);
  ASSERT_GT(all.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()),
            (std::vector<std::string>{"", lines[0], lines[1]}));
  // The free space in the folder's line moves with other programs' files.
  EXPECT_EQ(LinesBeforeFolder(q.out), lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuietTest,
    testing::Values(
        QuietCase{"LimitClean", "limit", false, 0,
                  "Summary: zeltest0.txt (buffered): every block size from "
                  "512 to 1048576 bytes written in full"},
        QuietCase{"LimitMissingFolder", "limit", true, 1,
                  "Summary: zeltest0.txt (buffered): not created, error 2: "
                  "No such file or directory"},
        QuietCase{"WriteClean", "write", false, 0,
                  "Summary: zeltest0.txt (buffered): 5 of 5 blocks written "
                  "in full; file size consistent (10486784 bytes)"}),
    [](const testing::TestParamInfo<QuietCase>& info) {
      return std::string(info.param.name);
    });

// Every line of --json output parses; the summary objects have the named
// fields with their types, and every block outcome its write time.
constexpr char kCheckJson[] = R"(
import json, re, sys
test = sys.argv[2]
lines = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
summaries = [line["summary"] for line in lines if "summary" in line]
contexts = [line["context"] for line in lines if "context" in line]
results = [line["result"] for line in lines if "result" in line]
log = [line for line in lines
       if not {"summary", "context", "result"} & set(line)]
assert len(summaries) == 2, summaries
assert len(contexts) == 1, contexts
assert len(results) == 1, results
assert lines[-4:-2] == [{"summary": s} for s in summaries], "summary after log"
assert lines[-2] == {"context": contexts[0]}, "then where the test ran"
assert lines[-1] == {"result": results[0]}, "the run's result comes last"
result = results[0]
assert set(result) == {"test", "folder", "run_id", "started", "ended",
                       "verdict", "exit_status"}, sorted(result)
assert result["test"] == test and result["run_id"] is None, result
for moment in (result["started"], result["ended"]):
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", moment), result
assert result["started"] <= result["ended"], result
verdicts = [s["verdict"] for s in summaries]
assert result["verdict"] == ("passed" if verdicts == ["passed", "passed"]
                             else "failed"), (result, verdicts)
assert result["exit_status"] == (0 if result["verdict"] == "passed" else 1)
context_fields = {"folder": str, "file_system": (str, type(None)),
                  "mount_source": (str, type(None)),
                  "mount_options": (str, type(None)),
                  "dio_memory_alignment": (int, type(None)),
                  "dio_offset_alignment": (int, type(None)),
                  "logical_sector_size": (int, type(None)),
                  "physical_sector_size": (int, type(None)),
                  "free_bytes": (int, type(None))}
assert set(contexts[0]) == set(context_fields), sorted(contexts[0])
for name, kind in context_fields.items():
    assert isinstance(contexts[0][name], kind), (name, contexts[0][name])
for line in log:
    outcome = line["text"] == "Block written." or line["text"].startswith(
        "Block write failed.  BytesWritten: ")
    assert ("elapsed_us" in line) == outcome, line
    if outcome:
        assert isinstance(line["elapsed_us"], (int, float)), line
        assert line["elapsed_us"] >= 0, line
fields = {"test": str, "folder": str, "file": str, "buffered": bool,
          "buffers": str, "buffer_alignment": (int, type(None)),
          "failed_buffer_aligned": (bool, type(None)), "created": bool, "blocks_tried": int, "blocks_written": int,
          "largest_written": int, "failed_block": (int, type(None)),
          "failed_count": (int, type(None)), "error_code": (int, type(None)),
          "error_text": (str, type(None)), "hint": (str, type(None)),
          "close_error": (int, type(None)), "verdict": str}
if test == "write":
    fields.update({"expected": (int, type(None)), "actual": (int, type(None)),
                   "consistent": (bool, type(None)),
                   "size_check_error": (str, type(None)),
                   "disappeared": bool})
for index, s in enumerate(summaries):
    assert set(s) == set(fields), sorted(s)
    for name, kind in fields.items():
        assert isinstance(s[name], kind), (name, s[name])
    assert s["test"] == test and s["file"] == "zeltest%d.txt" % index
    assert s["buffered"] == (index == 0)
    assert s["buffers"] == "heap" and s["buffer_alignment"] is None, s
print(json.dumps(summaries))
)";

struct JsonCase {
  const char* name;
  const char* test;
  bool missing;
  // Facts of file 0 as Python sees them.
  std::string facts;
};
// Shown in the test list and in failure messages.
void PrintTo(const JsonCase& c, std::ostream* out) { *out << c.name; }

using JsonSummaryTest = RunCaseTest<JsonCase>;

TEST_P(JsonSummaryTest, ParsesWithTheNamedFields) {
  const std::string folder = CaseFolder();
  const RunResult run = Zelnettest({"--json", GetParam().test, folder});
  const fs::path json = scratch_ / "run.json";
  std::ofstream(json) << run.out;
  const RunResult check = zel_test::Run(
      {"python3", "-c", kCheckJson, json.string(), GetParam().test});
  ASSERT_EQ(check.ExitCode(), 0) << check.err << run.out;
  EXPECT_NE(check.out.find(GetParam().facts), std::string::npos) << check.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonSummaryTest,
    testing::Values(
        JsonCase{"WriteClean", "write", false,
                 R"("created": true, "blocks_tried": 5, "blocks_written": 5, )"
                 R"("largest_written": 4194304, "failed_block": null, )"
                 R"("failed_count": null, "error_code": null, )"
                 R"("error_text": null, "hint": null, )"
                 R"("failed_buffer_aligned": null, "expected": 10486784, )"
                 R"("actual": 10486784, "consistent": true, )"
                 R"("size_check_error": null, "disappeared": false, )"
                 R"("close_error": null, "verdict": "passed"})"},
        JsonCase{"LimitClean", "limit", false,
                 R"("blocks_tried": 2048, "blocks_written": 2048, )"
                 R"("largest_written": 1048576, "failed_block": null)"},
        JsonCase{"WriteMissingFolder", "write", true,
                 R"("created": false, "blocks_tried": 0, )"
                 R"("blocks_written": 0, "largest_written": 0, )"
                 R"("failed_block": null, "failed_count": null, )"
                 R"("error_code": 2, "error_text": "No such file or )"
                 R"(directory", "hint": null, "failed_buffer_aligned": null, )"
                 R"("expected": null, "actual": null, )"
                 R"("consistent": null, "size_check_error": "Cannot open )"
                 R"(file)"},
        // A share that refuses the creation failed the test: it did not
        // take what was asked.
        JsonCase{"WriteMissingFolderVerdict", "write", true,
                 R"("close_error": null, "verdict": "failed"})"}),
    [](const testing::TestParamInfo<JsonCase>& info) {
      return std::string(info.param.name);
    });

// The chart opens as XML and renders to a picture of its own size, also
// for a folder whose name holds what XML cannot (an escape character) and
// markup characters.
TEST_F(SummaryCliTest, ChartParsesAsXmlAndRenders) {
  const fs::path odd = folder_ / "a&<b>\x1b[2J";
  fs::create_directory(odd);
  for (const char* test : {"limit", "write"}) {
    SCOPED_TRACE(test);
    const fs::path chart = scratch_ / (std::string(test) + ".svg");
    const RunResult run =
        Zelnettest({"-q", "--plot", chart.string(), test, odd.string()});
    EXPECT_EQ(run.ExitCode(), 0) << run.err;
    const RunResult xml = zel_test::Run({"xmllint", "--noout", chart.string()});
    EXPECT_EQ(xml.ExitCode(), 0) << xml.err;
    EXPECT_NE(ReadFile(chart).find("a&amp;&lt;b&gt;\\x1B[2J"),
              std::string::npos);
    const fs::path png = scratch_ / (std::string(test) + ".png");
    const RunResult render =
        zel_test::Run({"rsvg-convert", chart.string(), "-o", png.string()});
    ASSERT_EQ(render.ExitCode(), 0) << render.err;
    // PNG: the signature, then IHDR with the width and height.
    const std::string picture = ReadFile(png);
    ASSERT_GT(picture.size(), 24u);
    EXPECT_EQ(picture.substr(1, 3), "PNG");
    EXPECT_EQ(picture.substr(16, 8),
              std::string("\0\0\x03\x70\0\0\x02\x94", 8));  // 880 x 660
  }
}

TEST_F(SummaryCliTest, PlotEqualsFormTakesTheFileToo) {
  const fs::path chart = scratch_ / "c.svg";
  const RunResult run =
      Zelnettest({"--plot=" + chart.string(), "-q", "write", folder_});
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  EXPECT_EQ(ReadFile(chart).rfind("<?xml", 0), 0u);
}

// A chart that cannot be written is known before the test runs: nothing
// is written to the folder.
TEST_F(SummaryCliTest, UnwritableChartEndsBeforeTheRun) {
  const std::string chart = (dir_ / "no" / "such" / "c.svg").string();
  const RunResult run = Zelnettest({"--plot", chart, "limit", folder_});
  EXPECT_EQ(run.ExitCode(), 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "zelnettest: cannot create the chart file '" + chart +
                         "': No such file or directory\n");
  EXPECT_FALSE(fs::exists(folder_ / "zeltest0.txt"));
}

// A run that an unexpected error ends (here: no memory for a block, as in
// process_limits_cli_test.cpp) has no summary and leaves no chart file behind.
TEST_F(SummaryCliTest, RunEndedByAnErrorLeavesNoSummaryAndNoChart) {
  if (zel_test::kAddressSanitizer)
    GTEST_SKIP() << zel_test::kNoAddressSpaceLimit;
  const fs::path chart = scratch_ / "c.svg";
  constexpr long kStep = 256 * 1024;
  for (long limit = 4 << 20; limit <= 64 << 20; limit += kStep) {
    const RunResult run = zel_test::Run(
        {"prlimit", "--as=" + std::to_string(limit), ZELNETTEST_PATH, "--plot",
         chart.string(), "write", folder_.string()});
    // Too small to start at all (said as such, with status 3).
    if (run.ExitCode() != 0 && run.ExitCode() != 1 && run.ExitCode() != 3)
      continue;
    if (run.err.rfind("zelnettest: cannot start: ", 0) == 0) continue;
    ASSERT_EQ(run.ExitCode(), 3) << "at " << limit << ": " << run.out;
    EXPECT_EQ(run.err, "zelnettest: std::bad_alloc\n");
    EXPECT_EQ(run.out.find("Summary: "), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(chart));
    return;
  }
  FAIL() << "no address space limit let the program start";
}

// The chart's path is said as the text forms show words from outside: no
// byte of it reaches the terminal as a control character.
TEST_F(SummaryCliTest, UnwritableChartPathIsShownEscaped) {
  const std::string chart = (dir_ / "no\x1b[2J").string() + "/c.svg";
  const RunResult run = Zelnettest({"--plot", chart, "limit", folder_});
  EXPECT_EQ(run.ExitCode(), 2);
  EXPECT_EQ(run.err, "zelnettest: cannot create the chart file '" +
                         (dir_ / "no\\x1B[2J").string() +
                         "/c.svg': No such file or directory\n");
}

// With -q only the summary is written, so a failed output shows there:
// the summary goes the log's way and its failure gives exit status 4.
TEST_F(SummaryCliTest, SummaryIntoAFullOutputExitsFour) {
  const std::string command = std::string(ZELNETTEST_PATH) + " -q write '" +
                              folder_.string() + "' >/dev/full";
  const RunResult run = zel_test::Run({"sh", "-c", command});
  EXPECT_EQ(run.ExitCode(), 4) << run.err;
  EXPECT_NE(run.err.find("zelnettest: cannot write standard output: "),
            std::string::npos)
      << run.err;
}

TEST_F(SummaryCliTest, PlotWithoutAFileIsAUsageError) {
  const RunResult run = Zelnettest({"limit", folder_, "--plot"});
  EXPECT_EQ(run.ExitCode(), 2);
  EXPECT_NE(run.err.find("--plot needs a FILE"), std::string::npos);
}

// A chart name that must not be written: the program says why and ends
// before the run, at once (a FIFO must not block it), and leaves what the
// name holds as it was.
struct RefusedChartCase {
  const char* name;
  // The chart's path below the test's folder ("FOLDER" stands for the
  // folder tested); what `prepare` makes there.
  std::string chart;
  enum class Prepare { kNothing, kFifo, kFolder, kOldTestFile } prepare;
  std::string reason;
};
void PrintTo(const RefusedChartCase& c, std::ostream* out) { *out << c.name; }

class RefusedChartTest : public SummaryCliTest,
                         public testing::WithParamInterface<RefusedChartCase> {
};

TEST_P(RefusedChartTest, EndsBeforeTheRunWithTheReason) {
  std::string chart = GetParam().chart;
  if (chart.rfind("FOLDER", 0) == 0) {
    chart = folder_.string() + chart.substr(6);
  } else if (chart.rfind("\\\\", 0) != 0) {
    chart = (dir_ / chart).string();
  }
  using Prepare = RefusedChartCase::Prepare;
  switch (GetParam().prepare) {
    case Prepare::kFifo:
      ASSERT_EQ(::mkfifo(chart.c_str(), 0600), 0);
      break;
    case Prepare::kFolder:
      fs::create_directory(chart);
      break;
    case Prepare::kOldTestFile:
      std::ofstream(chart) << "left by an earlier run";
      break;
    case Prepare::kNothing:
      break;
  }
  // Run in the test's folder: a name the program cannot resolve must not
  // turn into a file of the current folder.
  const RunResult run = zel_test::Run({"timeout", "20", "env", "-C",
                                       dir_.string(), ZELNETTEST_PATH, "--plot",
                                       chart, "limit", folder_.string()});
  EXPECT_EQ(run.ExitCode(), 2) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "zelnettest: cannot create the chart file '" + chart +
                         "': " + GetParam().reason + "\n");
  EXPECT_FALSE(fs::exists(folder_ / "zeltest0.txt"));  // the run's first file
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"folder", "scratch"};
  if (GetParam().prepare == Prepare::kFifo ||
      GetParam().prepare == Prepare::kFolder) {
    expected.insert(expected.begin(), "c.svg");
  }
  EXPECT_EQ(names, expected);
  if (GetParam().prepare == Prepare::kOldTestFile) {
    EXPECT_EQ(ReadFile(chart), "left by an earlier run");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedChartTest,
    testing::Values(
        RefusedChartCase{"Fifo", "c.svg", RefusedChartCase::Prepare::kFifo,
                         "not a regular file"},
        RefusedChartCase{"Folder", "c.svg", RefusedChartCase::Prepare::kFolder,
                         "not a regular file"},
        RefusedChartCase{"TestFileToBe", "FOLDER/zeltest0.txt",
                         RefusedChartCase::Prepare::kNothing,
                         "it is one of the test files of this run"},
        RefusedChartCase{"OtherSpellingOfAnOldTestFile",
                         "FOLDER/../folder/./zeltest1.txt",
                         RefusedChartCase::Prepare::kOldTestFile,
                         "it is one of the test files of this run"},
        RefusedChartCase{
            // A UNC name that names no share (one that does would be
            // looked up through any smbnetfs mount of the machine).
            "UncNameWithoutAShare", "\\\\c.svg",
            RefusedChartCase::Prepare::kNothing, "No such file or directory"}),
    [](const testing::TestParamInfo<RefusedChartCase>& info) {
      return std::string(info.param.name);
    });

// A chart's name keeps its old file until the new chart is complete: a run
// ended by a signal, or by an error, leaves the old chart as it was and no
// other file; a completed run replaces it, through a link too.
TEST_F(SummaryCliTest, InterruptedRunKeepsTheOldChart) {
  const fs::path chart = scratch_ / "c.svg";
  std::ofstream(chart) << "the old chart";
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  zel_test::SpawnOptions options;
  options.stdout_fd = null_fd;
  const pid_t pid = zel_test::Spawn(
      {ZELNETTEST_PATH, "--plot", chart.string(), "limit", folder_.string()},
      options);
  ::close(null_fd);
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 400 && !fs::exists(folder_ / "zeltest0.txt"); ++i) {
    ::usleep(5 * 1000);
  }
  ::kill(pid, SIGTERM);
  const int status = zel_test::WaitForEnd(pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal";
  EXPECT_EQ(ReadFile(chart), "the old chart");
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch_)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"c.svg"});

  const fs::path link = scratch_ / "link.svg";
  fs::create_symlink(chart, link);
  const RunResult run =
      Zelnettest({"-q", "--plot", link.string(), "write", folder_.string()});
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(chart).rfind("<?xml", 0), 0u);
}

// A run that an unexpected error ends leaves an old chart as it was.
TEST_F(SummaryCliTest, RunEndedByAnErrorKeepsTheOldChart) {
  if (zel_test::kAddressSanitizer)
    GTEST_SKIP() << zel_test::kNoAddressSpaceLimit;
  const fs::path chart = scratch_ / "c.svg";
  std::ofstream(chart) << "the old chart";
  for (long limit = 4 << 20; limit <= 64 << 20; limit += 256 * 1024) {
    const RunResult run = zel_test::Run(
        {"prlimit", "--as=" + std::to_string(limit), ZELNETTEST_PATH, "--plot",
         chart.string(), "write", folder_.string()});
    if (run.ExitCode() != 3 || run.err != "zelnettest: std::bad_alloc\n")
      continue;
    EXPECT_EQ(ReadFile(chart), "the old chart");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch_),
                            fs::directory_iterator()),
              1);  // the chart alone
    return;
  }
  FAIL() << "no address space limit ended the run with std::bad_alloc";
}

}  // namespace
