// zelnettest run as a process on outputs that cannot take its lines, that
// are slow to take them, or that a signal interrupts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/text_lines.h"
#include "tests/cli/zelnettest_process.h"
#include "tests/support/child_process.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

// Standard output that cannot take the log: the program says so on
// standard error, exits with 4, is not killed by the broken pipe, and no
// test file ever receives the log (with descriptor 1 closed, the first
// file opened would otherwise get that number).
struct OutputFaultCase {
  std::string name;
  std::vector<std::string> args;  // "DIR" stands for the test's folder
  Stdout stdout_kind;
  std::string error_text;
  friend void PrintTo(const OutputFaultCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class OutputFaultTest : public CliTest,
                        public testing::WithParamInterface<OutputFaultCase> {};

TEST_P(OutputFaultTest, IsReportedWithStatusFour) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    if (arg == "DIR") arg = dir_.string();
  }
  const Outcome run = RunZelnettest(args, GetParam().stdout_kind);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "zelnettest: cannot write standard output: " +
                         GetParam().error_text + "\n");
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(content.find("Creating"), std::string::npos) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFaultTest,
    testing::Values(OutputFaultCase{"WriteIntoFullDevice",
                                    {"write", "DIR"},
                                    Stdout::kFullDevice,
                                    "No space left on device"},
                    OutputFaultCase{"LimitIntoFullDevice",
                                    {"--json", "limit", "DIR"},
                                    Stdout::kFullDevice,
                                    "No space left on device"},
                    OutputFaultCase{"WriteWithStdoutClosed",
                                    {"write", "DIR"},
                                    Stdout::kClosed,
                                    "Bad file descriptor"},
                    OutputFaultCase{"LimitIntoPipeWithoutReader",
                                    {"limit", "DIR"},
                                    Stdout::kPipeWithoutReader,
                                    "Broken pipe"},
                    OutputFaultCase{"HelpIntoFullDevice",
                                    {"--help"},
                                    Stdout::kFullDevice,
                                    "No space left on device"},
                    OutputFaultCase{"VersionWithStdoutClosed",
                                    {"--version"},
                                    Stdout::kClosed,
                                    "Bad file descriptor"}),
    [](const testing::TestParamInfo<OutputFaultCase>& info) {
      return info.param.name;
    });

// Closed from the start, the output fails before the first line: the run
// stops there, before any test file exists.
TEST_F(CliTest, ClosedStdoutStopsTheRunBeforeAnyFile) {
  const Outcome run = RunZelnettest({"write", dir_.string()}, Stdout::kClosed);
  EXPECT_EQ(run.status, 4);
  EXPECT_FALSE(fs::exists(dir_ / "zeltest0.txt"));
}

// Thousands of lines, far fewer writes: the lines are delivered in batches.
// Counted under strace, which sees every write of every thread. A batch goes
// out at the latest 40 ms after its first line, so a slow run (strace, a
// sanitizer build, a busy machine) makes more of them; the bound leaves room
// for that and still fails for anything near a write per line.
TEST_F(CliTest, LinesAreWrittenInBatches) {
  if (::access("/usr/bin/strace", X_OK) != 0) {
    GTEST_SKIP() << "strace is not installed";
  }
  const std::string trace = (dir_ / "trace").string();
  const Outcome run = RunZelnettest(
      {"limit", dir_.string()}, Stdout::kPipe,
      // LeakSanitizer, in a sanitizer build, cannot work under a tracer.
      {"ASAN_OPTIONS=detect_leaks=0"}, false, RLIM_INFINITY,
      {"/usr/bin/strace", "-f", "-qq", "-e", "trace=write", "-o", trace});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = LinesBeforeFolder(run.out);
  ASSERT_EQ(lines.size(), 8198u + kTextSummaryLines);
  std::ifstream in(trace);
  std::size_t output_writes = 0;
  for (std::string call; std::getline(in, call);) {
    if (call.find("write(1,") != std::string::npos) ++output_writes;
  }
  EXPECT_GE(output_writes, 1u);
  EXPECT_LT(output_writes * 4, lines.size()) << output_writes << " writes";
}

// A termination signal while standard output is blocked (the reader has
// not read yet): the lines logged before it go out as the reader takes
// them, and then the signal ends the process. A reader that never reads
// keeps a signalled process alive for a few seconds at most.
struct SignalCase {
  std::string name;
  int signal_number;
  bool reader_reads;
  friend void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class SignalTest : public CliTest,
                   public testing::WithParamInterface<SignalCase> {
 protected:
  // Waits until the limit test has written its last block (the whole log,
  // far more than a pipe holds, is then logged) and a little longer, for
  // the summary.
  bool WaitForTheLastBlock() const {
    const fs::path last = dir_ / "zeltest1.txt";
    for (int i = 0; i < 1200; ++i) {
      std::error_code error;
      if (fs::file_size(last, error) == 1024 * 1024) {
        ::usleep(300 * 1000);
        return true;
      }
      ::usleep(50 * 1000);
    }
    return false;
  }
};

// Waits for the child for up to `seconds`; its shell status, or -1 when
// it is still alive (it is then killed).
int WaitAtMost(pid_t pid, int seconds) {
  if (const std::optional<int> status =
          zel_test::WaitFor(pid, std::chrono::seconds(seconds))) {
    return zel_test::ShellStatus(*status);
  }
  ::kill(pid, SIGKILL);
  zel_test::WaitForEnd(pid);
  return -1;
}

TEST_P(SignalTest, LogBeforeTheSignalGoesOutThenTheSignalEnds) {
  int pipe_fds[2] = {-1, -1};
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  zel_test::SpawnOptions options;
  options.stdout_fd = pipe_fds[1];
  options.default_sigpipe = true;
  const pid_t pid =
      zel_test::Spawn({ProgramPath(), "limit", dir_.string()}, options);
  ::close(pipe_fds[1]);
  const int out_fd = pipe_fds[0];
  ASSERT_GT(pid, 0);
  const bool logged = WaitForTheLastBlock();
  ::kill(pid, GetParam().signal_number);
  std::string out;
  if (GetParam().reader_reads) {
    ::usleep(500 * 1000);
    out = ReadAll(out_fd);
  }
  // Without a reader the process may take the write limit (5 s).
  const int status = WaitAtMost(pid, 20);
  ::close(out_fd);
  ASSERT_TRUE(logged) << "the limit test did not finish";
  EXPECT_EQ(status, 128 + GetParam().signal_number);
  if (!GetParam().reader_reads) return;
  const std::vector<std::string> lines = LinesBeforeFolder(out);
  ASSERT_EQ(lines.size(), 8198u + kTextSummaryLines);
  EXPECT_EQ(lines.back().rfind("Summary: zeltest1.txt (unbuffered): ", 0), 0u)
      << lines.back();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalTest,
    testing::Values(SignalCase{"TerminateWithALateReader", SIGTERM, true},
                    SignalCase{"InterruptWithALateReader", SIGINT, true},
                    SignalCase{"HangUpWithALateReader", SIGHUP, true},
                    SignalCase{"TerminateWithoutAReader", SIGTERM, false}),
    [](const testing::TestParamInfo<SignalCase>& info) {
      return info.param.name;
    });

// The chart shows a completed run, so a failed output does not stop a run
// that draws one: whatever way the output failed, the run goes on to its
// end, exits with status 4 and keeps its whole chart.
class ChartKeptTest : public CliTest,
                      public testing::WithParamInterface<OutputFaultCase> {};

TEST_P(ChartKeptTest, ThroughAFailedOutput) {
  const fs::path folder = dir_ / "folder";
  fs::create_directory(folder);
  const std::string chart = (dir_ / "c.svg").string();
  std::vector<std::string> args = {"--plot", chart};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  args.push_back(folder.string());
  const Outcome run = RunZelnettest(args, GetParam().stdout_kind);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "zelnettest: cannot write standard output: " +
                         GetParam().error_text + "\n");
  std::ifstream in(chart, std::ios::binary);
  const std::string svg((std::istreambuf_iterator<char>(in)),
                        std::istreambuf_iterator<char>());
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  ASSERT_GT(svg.size(), 7u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // The whole run: the last test file took its largest block.
  EXPECT_EQ(fs::file_size(folder / "zeltest1.txt"), 1024u * 1024u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartKeptTest,
    testing::Values(OutputFaultCase{"FullDevice",
                                    {"limit"},
                                    Stdout::kFullDevice,
                                    "No space left on device"},
                    OutputFaultCase{"StdoutClosed",
                                    {"limit"},
                                    Stdout::kClosed,
                                    "Bad file descriptor"},
                    OutputFaultCase{"PipeWithoutReader",
                                    {"--json", "limit"},
                                    Stdout::kPipeWithoutReader,
                                    "Broken pipe"}),
    [](const testing::TestParamInfo<OutputFaultCase>& info) {
      return info.param.name;
    });

}  // namespace
}  // namespace cli_test
