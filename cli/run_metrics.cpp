#include "cli/run_metrics.h"

#include <optional>
#include <vector>

#include "cli/printer.h"
#include "cli/prometheus_text.h"
#include "netwrite/run_steps.h"

namespace cli {
namespace {

using netwrite::FileTally;
using netwrite::TestKind;
using netwrite::Verdict;

// One test file as the metrics see it: its tally when the run reached it.
struct FileEntry {
  int index = 0;
  const FileTally* tally = nullptr;
  Verdict verdict = Verdict::kUntested;
  MetricLabels labels;
};

// Each test file in order, with its verdict: the run's tally for the files
// it reached, a file never reached untested.
std::vector<FileEntry> Entries(const netwrite::RunTally& tally,
                               const RunEnd& end, const MetricLabels& run) {
  std::vector<FileEntry> entries;
  for (int index = 0; index < netwrite::kTestFileCount; ++index) {
    FileEntry entry;
    entry.index = index;
    for (const FileTally& file : tally.files()) {
      if (file.file_index == index) entry.tally = &file;
    }
    if (entry.tally != nullptr) {
      entry.verdict = netwrite::FileVerdict(*entry.tally, end.test);
    }
    entry.labels = run;
    entry.labels.emplace_back("file", netwrite::TestFileName("", index));
    entry.labels.emplace_back("buffered",
                              netwrite::IsUnbuffered(index) ? "false" : "true");
    entries.push_back(std::move(entry));
  }
  return entries;
}

MetricLabels With(MetricLabels labels, std::string_view name,
                  std::string value) {
  labels.emplace_back(name, std::move(value));
  return labels;
}

// The failed steps of a file with the system's code of each (0 for a write
// cut short without one).
std::vector<std::pair<const char*, std::int32_t>> FailedSteps(
    const FileTally& file) {
  std::vector<std::pair<const char*, std::int32_t>> steps;
  const auto add = [&](const char* step, std::optional<std::int32_t> code) {
    if (code) steps.emplace_back(step, *code);
  };
  add("create", file.create_error());
  add("write", file.write_error());
  add("flush", file.flush_error);
  add("close", file.close_error);
  add("open", file.open_error);
  if (file.size_check) {
    using Outcome = netwrite::SizeCheck::Outcome;
    const netwrite::SizeCheck& check = *file.size_check;
    if (check.outcome == Outcome::kOpenFailed) add("open", check.error_code);
    if (check.outcome == Outcome::kSizeUnreadable) {
      add("size", check.error_code);
    }
  }
  add("read", file.read_error);
  return steps;
}

void FileFamilies(PrometheusText& text, const std::vector<FileEntry>& files,
                  TestKind test) {
  text.StartGauge(
      "zelnettest_verdict",
      "What the test file came to: 0 passed or intact, 1 failed, "
      "2 lost, 3 untested, 4 timed_out (also as the verdict label)");
  for (const FileEntry& file : files) {
    text.Sample(
        With(file.labels, "verdict", netwrite::VerdictName(file.verdict)),
        std::int64_t{VerdictNumber(file.verdict)});
  }
  text.StartGauge("zelnettest_written_bytes",
                  "Bytes of the test file's blocks written in full");
  for (const FileEntry& file : files) {
    text.Sample(file.labels, file.tally ? file.tally->total_written : 0);
  }
  if (test == TestKind::kLimit) {
    text.StartGauge("zelnettest_largest_block_bytes",
                    "The largest block written in full (limit test)");
    for (const FileEntry& file : files) {
      text.Sample(file.labels,
                  std::int64_t{file.tally ? file.tally->largest_written : 0});
    }
  }
  if (test == TestKind::kVerify || test == TestKind::kCheck) {
    text.StartGauge("zelnettest_verified_bytes",
                    "Bytes read back and compared (verify)");
    for (const FileEntry& file : files) {
      const bool compared = file.tally && file.tally->compared;
      text.Sample(file.labels,
                  compared ? file.tally->finding.verified_bytes : 0);
    }
    text.StartGauge("zelnettest_bad_units",
                    "512-byte units read back other than written (verify; "
                    "only for a file read back)");
    for (const FileEntry& file : files) {
      if (file.tally && file.tally->compared) {
        text.Sample(file.labels, file.tally->finding.bad_units);
      }
    }
    text.StartGauge("zelnettest_first_bad_offset_bytes",
                    "Offset of the first byte read back other than written "
                    "(verify; only when there is one)");
    for (const FileEntry& file : files) {
      if (file.tally && file.tally->compared &&
          file.tally->finding.first_bad_offset) {
        text.Sample(file.labels, *file.tally->finding.first_bad_offset);
      }
    }
  }
  text.StartGauge("zelnettest_step_error_code",
                  "The system's error code of a step that failed (errno on "
                  "Linux, Win32 code on Windows; only for failed steps)");
  for (const FileEntry& file : files) {
    if (file.tally == nullptr) continue;
    for (const auto& [step, code] : FailedSteps(*file.tally)) {
      text.Sample(With(file.labels, "step", step), std::int64_t{code});
    }
  }
}

void RunFamilies(PrometheusText& text, const MetricLabels& run, Verdict verdict,
                 const RunEnd& end) {
  text.StartGauge("zelnettest_run_verdict",
                  "What the run came to: 0 passed or intact, 1 failed, 2 "
                  "lost, 3 untested, 4 timed_out (also as the verdict label)");
  text.Sample(With(run, "verdict", netwrite::VerdictName(verdict)),
              std::int64_t{VerdictNumber(verdict)});
  text.StartGauge("zelnettest_run_duration_seconds",
                  "How long the run took, in seconds");
  text.Sample(run, end.duration.count());
  text.StartGauge("zelnettest_run_end_timestamp_seconds",
                  "When the run ended, in seconds since 1970 (UTC)");
  const std::chrono::duration<double> since_epoch =
      end.ended.time_since_epoch();
  text.Sample(run, since_epoch.count());
  text.StartGauge("zelnettest_run_exit_status",
                  "zelnettest's exit status for the run");
  text.Sample(run, std::int64_t{end.exit_status});
}

}  // namespace

int VerdictNumber(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPassed:
    case Verdict::kIntact:
      return 0;
    case Verdict::kFailed:
      return 1;
    case Verdict::kLost:
      return 2;
    case Verdict::kUntested:
      return 3;
    case Verdict::kTimedOut:
      break;
  }
  return 4;
}

std::string RunMetrics(const netwrite::RunTally& tally, const RunEnd& end) {
  std::string folder;
  AppendShown(folder, end.folder);
  const MetricLabels run = {{"test", netwrite::TestName(end.test)},
                            {"folder", folder}};
  // The file a timeout cut short (the last one reached, unless the run had
  // ended) is timed_out, and so is the run.
  netwrite::RunTally judged = tally;
  if (end.timed_out) judged.CutShortByTimeLimit();
  PrometheusText text;
  FileFamilies(text, Entries(judged, end, run), end.test);
  RunFamilies(text, run, judged.verdict(), end);
  return text.text();
}

}  // namespace cli
