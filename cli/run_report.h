// What zelnettest adds around a run besides the log: the timing of each
// write, the summary after the log, and the chart. main() wires it in with
// a few calls, so that the log itself is printed as before.
#ifndef CLI_RUN_REPORT_H_
#define CLI_RUN_REPORT_H_

#include <fstream>
#include <optional>
#include <string>

#include "cli/printer.h"
#include "cli/run_summary.h"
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
  RunReport(StreamSink& printer, netwrite::FileApi& api, ReportOptions options);

  // Creates the chart's file before the run, so that a path that cannot be
  // written is known before minutes of testing. Returns why it failed.
  std::optional<std::string> OpenPlot();

  // What the run is to log to and work through.
  netwrite::LogSink& sink() { return follower_; }
  netwrite::FileApi& api() { return timed_api_; }

  // After a completed run: the summary, then the chart. Returns why the
  // chart could not be written.
  std::optional<std::string> Finish();

  // After a run that an exception ended: no summary of a half run, and no
  // empty chart file left behind.
  void Abandon();

  // Whether an error line was logged, printed or not.
  bool logged_error() const { return follower_.logged_error(); }

 private:
  StreamSink& printer_;
  TimedFileApi timed_api_;
  RunFollower follower_;
  ReportOptions options_;
  std::ofstream plot_;
};

}  // namespace cli

#endif  // CLI_RUN_REPORT_H_
