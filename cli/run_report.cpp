#include "cli/run_report.h"

#include <utility>

#include "cli/folder_summary.h"
#include "cli/summary_format.h"
#include "cli/svg_plot.h"
#include "netwrite/run_steps.h"

namespace cli {

RunReport::RunReport(SummaryPrinter& printer, netwrite::FileApi& api,
                     ReportOptions options)
    : printer_(printer),
      api_(api),
      collector_(api),
      options_(std::move(options)) {
  if (!options_.quiet) renderer_.emplace(printer, api);
}

template <typename Event>
void RunReport::Tell(void (netwrite::RunObserver::*on)(const Event&),
                     const Event& event) {
  (collector_.*on)(event);
  if (renderer_) ((*renderer_).*on)(event);
}

void RunReport::OnTurnStart(const netwrite::TurnStart& event) {
  Tell(&RunObserver::OnTurnStart, event);
}

void RunReport::OnCreation(const netwrite::Creation& event) {
  Tell(&RunObserver::OnCreation, event);
}

void RunReport::OnBlockStart(const netwrite::BlockStart& event) {
  Tell(&RunObserver::OnBlockStart, event);
}

// The write call's time goes with the line that judges the block, after
// the error line of a write that raised.
void RunReport::OnBlockEnd(const netwrite::BlockEnd& event) {
  collector_.OnBlockEnd(event);
  if (!renderer_) return;
  renderer_->RenderRaise(event);
  printer_.SetNextElapsed(event.elapsed);
  renderer_->RenderBlockOutcome(event);
}

void RunReport::OnFileClose(const netwrite::FileClose& event) {
  Tell(&RunObserver::OnFileClose, event);
}

void RunReport::OnSizeCheckStart(const netwrite::SizeCheckStart& event) {
  Tell(&RunObserver::OnSizeCheckStart, event);
}

void RunReport::OnSizeCheck(const netwrite::SizeCheck& event) {
  Tell(&RunObserver::OnSizeCheck, event);
}

std::vector<std::string> RunReport::TestFileNames() {
  const std::string network_path = netwrite::NetworkPath(api_, options_.folder);
  std::vector<std::string> names;
  for (int i = 0; i < netwrite::kTestFileCount; ++i) {
    names.push_back(netwrite::TestFileName(network_path, i));
  }
  return names;
}

std::string RunReport::OpenPlot() {
  if (options_.plot_path.empty()) return std::string();
  return chart_.Open(options_.plot_path, TestFileNames());
}

std::string RunReport::Finish() {
  PrintSummary(printer_, collector_.files(), options_.test, options_.folder,
               /*after_log=*/!options_.quiet, options_.json);
  PrintFolderContext(printer_, api_, options_.folder);
  if (!chart_.is_open()) return std::string();
  return chart_.Commit(
      SvgPlot(collector_.files(), options_.test, options_.folder));
}

void RunReport::Abandon() { chart_.Discard(); }

}  // namespace cli
