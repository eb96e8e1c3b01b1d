// What zelnettest adds around a run besides the log: the timing of each
// write, the summary after the log, and the chart, all from the run's
// events. main() wires it in with a few calls, so that the log itself is
// printed as before.
#ifndef CLI_RUN_REPORT_H_
#define CLI_RUN_REPORT_H_

#include <optional>
#include <string>
#include <vector>

#include "cli/replaced_file.h"
#include "cli/run_summary.h"
#include "cli/summary_printer.h"
#include "netwrite/system/file_api.h"
#include "netwrite/log_lines.h"
#include "netwrite/run_events.h"

namespace cli {

struct ReportOptions {
  TestKind test = TestKind::kWrite;
  std::u16string folder;  // as given, for the summary and the chart
  bool json = false;
  bool quiet = false;     // only the summary, no log lines
  std::string plot_path;  // empty: no chart
};

class RunReport : private netwrite::RunObserver {
 public:
  RunReport(SummaryPrinter& printer, netwrite::FileApi& api,
            ReportOptions options);

  // Prepares the chart's file before the run, so that a path that cannot
  // be written is known before minutes of testing. Returns the reason it
  // cannot, empty when it can (or when no chart is wanted).
  std::string OpenPlot();

  // What the run is to tell its steps to.
  netwrite::RunObserver& events() { return *this; }

  // After a completed run: the summary, then the chart. Returns the reason
  // the chart could not be written, empty when it was.
  std::string Finish();

  // After a run that an exception ended: no summary of a half run, and the
  // chart's name keeps its old file.
  void Abandon();

  // Whether an error line was logged, printed or not.
  bool logged_error() const { return collector_.logged_error(); }
  // The run's files as summed up so far.
  const std::vector<FileSummary>& files() const { return collector_.files(); }

 private:
  // Each event goes to the summary, and unless the log is kept back, to the
  // printer as the log's lines.
  void OnTurnStart(const netwrite::TurnStart& event) override;
  void OnCreation(const netwrite::Creation& event) override;
  void OnBlockStart(const netwrite::BlockStart& event) override;
  void OnBlockEnd(const netwrite::BlockEnd& event) override;
  void OnFileClose(const netwrite::FileClose& event) override;
  void OnSizeCheckStart(const netwrite::SizeCheckStart& event) override;
  void OnSizeCheck(const netwrite::SizeCheck& event) override;
  // Hands the event to the summary and to the log's renderer, if any.
  template <typename Event>
  void Tell(void (netwrite::RunObserver::*on)(const Event&),
            const Event& event);

  SummaryPrinter& printer_;
  netwrite::FileApi& api_;  // for the folder's summary line
  SummaryCollector collector_;
  std::optional<netwrite::LogRenderer> renderer_;  // none when quiet
  ReportOptions options_;
  // The names the run gives its test files, which the chart must not take.
  std::vector<std::string> TestFileNames();

  ReplacedFile chart_;
};

}  // namespace cli

#endif  // CLI_RUN_REPORT_H_
