// What zelnettest makes of a run besides running it: the log's lines
// (unless quiet), the summary after the log, the line that says where the
// test ran, and for the write and limit tests the chart, all from the run's
// events. main() wires it in with a few calls.
#ifndef CLI_RUN_REPORT_H_
#define CLI_RUN_REPORT_H_

#include <optional>
#include <string>
#include <vector>

#include "cli/replaced_file.h"
#include "cli/summary_printer.h"
#include "netwrite/log_lines.h"
#include "netwrite/run_events.h"
#include "netwrite/run_tally.h"
#include "netwrite/system/file_api.h"

namespace cli {

struct ReportOptions {
  netwrite::TestKind test = netwrite::TestKind::kWrite;
  std::u16string folder;  // as given, for the summary and the chart
  bool quiet = false;     // only the summary, no log lines
  std::string plot_path;  // empty: no chart
};

class RunReport : public netwrite::RunListener {
 public:
  RunReport(SummaryPrinter& printer, netwrite::FileApi& api,
            ReportOptions options);

  // Prepares the chart's file before the run, so that a path that cannot
  // be written is known before minutes of testing. Returns the reason it
  // cannot, empty when it can (or when no chart is wanted).
  std::string OpenPlot();

  // Each event goes to the tally, and unless the log is kept back, to the
  // printer as the log's lines.
  void OnEvent(const netwrite::RunEvent& event) override;

  // After a completed run: the summary, the folder's line, then the chart.
  // Returns the reason the chart could not be written, empty when it was.
  std::string Finish();

  // After a run that an exception ended: no summary of a half run, and the
  // chart's name keeps its old file.
  void Abandon();

  const netwrite::RunTally& tally() const { return tally_; }

 private:
  // The names the run gives its test files, which the chart must not take.
  std::vector<std::string> TestFileNames();

  SummaryPrinter& printer_;
  netwrite::FileApi& api_;
  ReportOptions options_;
  netwrite::RunTally tally_;
  std::optional<netwrite::LogRenderer> renderer_;  // none when quiet
  ReplacedFile chart_;
};

}  // namespace cli

#endif  // CLI_RUN_REPORT_H_
