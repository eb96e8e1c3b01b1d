// zelnettest's metrics files as a monitored machine serves them: written
// into the textfile folder of a real node exporter (prometheus-node-exporter
// on 127.0.0.1, a port of its own), scraped from it as Prometheus would, and
// checked by promtool. The runs are on tmpfs, on the Samba share and on the
// file system that loses data; a run on a share whose client stops ends by
// its time limit all the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/shares/fixtures.h"
#include "tests/shares/scraped_metrics.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/child_process.h"

namespace shares {
namespace {

using Labels = std::map<std::string, std::string>;
using Clock = std::chrono::steady_clock;

constexpr double kVerifyBytes = 10486784;  // the write test's five blocks

// Why promtool refuses the file, or "" when it takes it.
std::string PromtoolComplaint(const std::string& path) {
  if (!HaveCommand("promtool")) return "";
  zel_test::RunOptions options;
  options.spawn.stdin_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const zel_test::RunResult run =
      zel_test::Run({"promtool", "check", "metrics"}, options);
  ::close(options.spawn.stdin_fd);
  return run.ExitCode() == 0 ? "" : run.out + run.err;
}

// A node exporter over a textfile folder of the test's own scratch folder.
class ExporterTest : public ShareTest {
 protected:
  // Starts the exporter; skips where it is not installed.
  void StartExporter() {
    textfiles_ = scratch_.Folder("textfiles");
    exporter_ = std::make_unique<NodeExporter>(
        textfiles_, scratch_.path() + "/node-exporter.out");
    if (!exporter_->problem().empty()) GTEST_SKIP() << exporter_->problem();
  }
  void TearDown() override {
    exporter_.reset();
    ShareTest::TearDown();
  }

  // Runs zelnettest with --metrics into the textfile folder as NAME.prom;
  // the file must be one that promtool takes.
  RunResult RunWithMetrics(const std::string& name, const std::string& test,
                           const std::string& folder) {
    RunOptions options;
    options.arguments = {"--metrics", MetricsPath(name)};
    RunResult run = RunZelnettest(test, folder, options);
    EXPECT_EQ(PromtoolComplaint(MetricsPath(name)), "") << name;
    return run;
  }
  std::string MetricsPath(const std::string& name) const {
    return textfiles_ + "/" + name + ".prom";
  }

  // What Prometheus would scrape now, every textfile read without error.
  std::vector<ScrapedSample> Scrape() {
    const std::vector<ScrapedSample> samples = ParseScrape(exporter_->Scrape());
    EXPECT_EQ(ValueOf(samples, "node_textfile_scrape_error", {}), 0.0);
    return samples;
  }

  std::string textfiles_;
  std::unique_ptr<NodeExporter> exporter_;
};

Labels FileLabels(const std::string& test, const std::string& folder,
                  int index) {
  return {{"test", test},
          {"folder", folder},
          {"file", "zeltest" + std::to_string(index) + ".txt"},
          {"buffered", index == 0 ? "true" : "false"}};
}

double Now() { return static_cast<double>(std::time(nullptr)); }

// The run's own series: verdict, exit status, and an end time within the
// run.
void ExpectRun(const std::vector<ScrapedSample>& samples,
               const std::string& test, const std::string& folder,
               const std::string& verdict, int exit_status, double from,
               double to) {
  const Labels run = {{"test", test}, {"folder", folder}};
  Labels with_verdict = run;
  with_verdict["verdict"] = verdict;
  EXPECT_TRUE(ValueOf(samples, "zelnettest_run_verdict", with_verdict))
      << folder << " " << verdict;
  EXPECT_EQ(ValueOf(samples, "zelnettest_run_exit_status", run), exit_status);
  const std::optional<double> ended =
      ValueOf(samples, "zelnettest_run_end_timestamp_seconds", run);
  ASSERT_TRUE(ended);
  EXPECT_GE(*ended, from - 1);
  EXPECT_LE(*ended, to + 1);
  const std::optional<double> duration =
      ValueOf(samples, "zelnettest_run_duration_seconds", run);
  ASSERT_TRUE(duration);
  EXPECT_GT(*duration, 0);
  EXPECT_LE(*duration, to - from + 1);
}

// verify on the Samba share (by its UNC name) and write on tmpfs, into one
// exporter: both runs' series side by side, every file intact or passed.
TEST_F(ExporterTest, ShareAndTmpfsRunsReachTheExporter) {
  StartExporter();
  if (IsSkipped()) return;
  const TmpfsMount& disk = AddShareDisk("local", "64m");
  ASSERT_EQ(disk.problem(), "");
  const std::string share = UncShare("public");
  const double before = Now();
  EXPECT_EQ(RunWithMetrics("share", "verify", share).exit_code, 0);
  EXPECT_EQ(RunWithMetrics("local", "write", disk.path()).exit_code, 0);
  const double after = Now();

  const std::vector<ScrapedSample> samples = Scrape();
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    Labels verify = FileLabels("verify", share, index);
    EXPECT_EQ(ValueOf(samples, "zelnettest_verified_bytes", verify),
              kVerifyBytes);
    EXPECT_EQ(ValueOf(samples, "zelnettest_written_bytes", verify),
              kVerifyBytes);
    EXPECT_EQ(ValueOf(samples, "zelnettest_bad_units", verify), 0.0);
    verify["verdict"] = "intact";
    EXPECT_EQ(ValueOf(samples, "zelnettest_verdict", verify), 0.0);
    Labels write = FileLabels("write", disk.path(), index);
    EXPECT_EQ(ValueOf(samples, "zelnettest_written_bytes", write),
              kVerifyBytes);
    write["verdict"] = "passed";
    EXPECT_EQ(ValueOf(samples, "zelnettest_verdict", write), 0.0);
  }
  EXPECT_TRUE(SamplesOf(samples, "zelnettest_step_error_code", {}).empty());
  EXPECT_TRUE(
      SamplesOf(samples, "zelnettest_first_bad_offset_bytes", {}).empty());
  ExpectRun(samples, "verify", share, "intact", 0, before, after);
  ExpectRun(samples, "write", disk.path(), "passed", 0, before, after);
}

// A folder named with a quotation mark, a line feed and a byte that is no
// UTF-8, given with a backslash as its separator: promtool takes the file,
// and the label reads back as the text forms show the folder.
TEST_F(ExporterTest, HostileFolderNameStaysOneLabel) {
  StartExporter();
  if (IsSkipped()) return;
  const TmpfsMount& disk = AddShareDisk("local", "64m");
  ASSERT_EQ(disk.problem(), "");
  const std::string name = "a\"b\nc\xFF";
  ASSERT_EQ(::mkdir((disk.path() + "/" + name).c_str(), 0777), 0);
  EXPECT_EQ(
      RunWithMetrics("hostile", "write", disk.path() + "\\" + name).exit_code,
      0);

  const std::vector<ScrapedSample> samples = Scrape();
  const std::string shown = disk.path() + "\\a\"b\\x0Ac\\xFF";
  Labels labels = FileLabels("write", shown, 1);
  labels["verdict"] = "passed";
  EXPECT_EQ(ValueOf(samples, "zelnettest_verdict", labels), 0.0);
}

// The file system that stores a zero at offset 100 of every page while
// every call succeeds: the exporter shows the loss the alert rules look
// for.
class DamagedExporterTest : public ExporterTest {
 protected:
  void SetUp() override {
    if (!LocalPrerequisite().empty()) GTEST_SKIP() << LocalPrerequisite();
    ASSERT_EQ(scratch_.problem(), "");
    damaged_ = std::make_unique<DamagingMount>("zero-byte-per-page",
                                               scratch_.path() + "/backing",
                                               scratch_.path() + "/damaged");
    if (!damaged_->problem().empty()) GTEST_SKIP() << damaged_->problem();
    StartExporter();
  }
  void TearDown() override {
    damaged_.reset();
    ExporterTest::TearDown();
  }
  std::unique_ptr<DamagingMount> damaged_;
};

TEST_F(DamagedExporterTest, LostDataReachesTheExporter) {
  const double before = Now();
  EXPECT_EQ(RunWithMetrics("damaged", "verify", damaged_->path()).exit_code, 1);
  const double after = Now();

  const std::vector<ScrapedSample> samples = Scrape();
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    Labels labels = FileLabels("verify", damaged_->path(), index);
    EXPECT_EQ(ValueOf(samples, "zelnettest_first_bad_offset_bytes", labels),
              100.0);
    EXPECT_EQ(ValueOf(samples, "zelnettest_bad_units", labels), 2561.0);
    EXPECT_EQ(ValueOf(samples, "zelnettest_verified_bytes", labels),
              kVerifyBytes);
    labels["verdict"] = "lost";
    EXPECT_EQ(ValueOf(samples, "zelnettest_verdict", labels), 2.0);
  }
  ExpectRun(samples, "verify", damaged_->path(), "lost", 1, before, after);
}

// When the share's client stops (in the middle of a limit test, or before
// the run has touched the share at all): the result (its verdict timed_out)
// and the metrics file are there within the time limit and 2 s, while the
// run's thread still hangs in the kernel; once the client goes on, the
// process ends with exit status 5.
enum class Freeze { kAtTheFirstBlock, kBeforeTheRun };

void ExpectAnswerWithinTheTimeLimit(const pid_t client,
                                    const std::string& metrics,
                                    const std::string& folder, Freeze when) {
  constexpr auto kLimit = std::chrono::seconds(4);
  constexpr auto kGrace = std::chrono::seconds(2);
  ASSERT_GT(client, 0);
  std::atomic<bool> frozen{false};
  std::optional<Clock::duration> result_after;
  bool metrics_in_time = false;
  std::string result_line;
  if (when == Freeze::kBeforeTheRun) frozen = ::kill(client, SIGSTOP) == 0;
  const Clock::time_point start = Clock::now();

  zel_test::RunOptions options;
  options.capture_stderr = false;
  options.limit = std::chrono::seconds(120);
  options.on_stdout_line = [&](const std::string& line, pid_t) {
    // The client stops once blocks are being written: the next file call
    // meets it.
    if (!frozen && line.find("\"Writing block (") != std::string::npos) {
      frozen = ::kill(client, SIGSTOP) == 0;
    }
    if (line.rfind("{\"result\": ", 0) != 0) return;
    result_after = Clock::now() - start;
    result_line = line;
    // The metrics file comes right after the output.
    while (!(metrics_in_time = FileSizeOf(metrics) > 0) &&
           Clock::now() < start + kLimit + kGrace) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(client, SIGCONT);
  };
  const zel_test::RunResult run =
      zel_test::Run({ZelnettestPath(), "--json", "--timeout", "4s", "--metrics",
                     metrics, "limit", folder},
                    options);
  ::kill(client, SIGCONT);  // however the run went

  ASSERT_TRUE(frozen) << "the client was never stopped";
  ASSERT_TRUE(result_after) << run.out;
  EXPECT_LE(*result_after, kLimit + kGrace);
  EXPECT_GE(*result_after, kLimit);
  EXPECT_NE(result_line.find("\"verdict\": \"timed_out\", \"exit_status\": 5"),
            std::string::npos)
      << result_line;
  EXPECT_NE(run.out.find("{\"timeout\": {\"limit\": \"4s\", \"last_line\": "),
            std::string::npos)
      << run.out;
  // The summary of the file whose turn was cut short tells the same verdict
  // as the metrics file, not a failed step.
  std::istringstream lines(run.out);
  int cut_short = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("{\"summary\": ", 0) != 0) continue;
    EXPECT_NE(line.find("\"verdict\": \"timed_out\"}}"), std::string::npos)
        << line;
    ++cut_short;
  }
  EXPECT_EQ(cut_short, when == Freeze::kAtTheFirstBlock ? 1 : 0) << run.out;
  EXPECT_TRUE(metrics_in_time);
  EXPECT_EQ(PromtoolComplaint(metrics), "");
  const std::string text = ReadFile(metrics);
  EXPECT_NE(text.find(",verdict=\"timed_out\"} 4\n"), std::string::npos)
      << text;
  EXPECT_EQ(run.ExitCode(), 5);
}

TEST_F(ExporterTest, RunOnAHangingShareEndsByItsTimeLimit) {
  ExpectAnswerWithinTheTimeLimit(mount_->pid(), scratch_.path() + "/hung.prom",
                                 MountedShare("public"),
                                 Freeze::kAtTheFirstBlock);
}

// The metrics file is prepared before the run: finding out whether it is
// one of the test files must not ask the share that hangs.
TEST_F(ExporterTest, ShareThatHangsBeforeTheRunEndsByItsTimeLimit) {
  ExpectAnswerWithinTheTimeLimit(mount_->pid(), scratch_.path() + "/hung.prom",
                                 MountedShare("public"), Freeze::kBeforeTheRun);
}

}  // namespace
}  // namespace shares
