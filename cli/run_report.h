// What zelnettest adds around a run besides the log: the timing of each
// write, the summary after the log, and the chart. main() wires it in with
// a few calls, so that the log itself is printed as before.
#ifndef CLI_RUN_REPORT_H_
#define CLI_RUN_REPORT_H_

#include <string>
#include <vector>

#include "cli/chart_file.h"
#include "cli/run_summary.h"
#include "cli/summary_printer.h"
#include "cli/timed_file_api.h"
#include "netwrite/file_api.h"

namespace cli {

struct ReportOptions {
  TestKind test = TestKind::kWrite;
  std::u16string folder;  // as given, for the summary and the chart
  bool json = false;
  bool quiet = false;     // only the summary, no log lines
  std::string plot_path;  // empty: no chart
};

class RunReport {
 public:
  RunReport(SummaryPrinter& printer, netwrite::FileApi& api,
            ReportOptions options);

  // Prepares the chart's file before the run, so that a path that cannot
  // be written is known before minutes of testing. Returns the reason it
  // cannot, empty when it can (or when no chart is wanted).
  std::string OpenPlot();

  // What the run is to log to and work through.
  netwrite::LogSink& sink() { return follower_; }
  netwrite::FileApi& api() { return timed_api_; }

  // After a completed run: the summary, then the chart. Returns the reason
  // the chart could not be written, empty when it was.
  std::string Finish();

  // After a run that an exception ended: no summary of a half run, and the
  // chart's name keeps its old file.
  void Abandon();

  // Whether an error line was logged, printed or not.
  bool logged_error() const { return follower_.logged_error(); }

 private:
  SummaryPrinter& printer_;
  TimedFileApi timed_api_;
  RunFollower follower_;
  ReportOptions options_;
  // The names the run gives its test files, which the chart must not take.
  std::vector<std::string> TestFileNames();

  ChartFile chart_;
};

}  // namespace cli

#endif  // CLI_RUN_REPORT_H_
