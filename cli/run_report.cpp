#include "cli/run_report.h"

#include <cstdio>
#include <utility>

#include "cli/folder_summary.h"
#include "cli/summary_format.h"
#include "cli/svg_plot.h"

namespace cli {

RunReport::RunReport(SummaryPrinter& printer, netwrite::FileApi& api,
                     ReportOptions options)
    : printer_(printer),
      api_(api),
      collector_(api),
      options_(std::move(options)) {
  if (!options_.quiet) renderer_.emplace(printer, api);
}

void RunReport::OnTurnStart(const netwrite::TurnStart& event) {
  collector_.OnTurnStart(event);
  if (renderer_) renderer_->OnTurnStart(event);
}

void RunReport::OnCreation(const netwrite::Creation& event) {
  collector_.OnCreation(event);
  if (renderer_) renderer_->OnCreation(event);
}

void RunReport::OnBlockStart(const netwrite::BlockStart& event) {
  collector_.OnBlockStart(event);
  if (renderer_) renderer_->OnBlockStart(event);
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
  collector_.OnFileClose(event);
  if (renderer_) renderer_->OnFileClose(event);
}

void RunReport::OnSizeCheckStart(const netwrite::SizeCheckStart& event) {
  collector_.OnSizeCheckStart(event);
  if (renderer_) renderer_->OnSizeCheckStart(event);
}

void RunReport::OnSizeCheck(const netwrite::SizeCheck& event) {
  collector_.OnSizeCheck(event);
  if (renderer_) renderer_->OnSizeCheck(event);
}

bool RunReport::OpenPlot() {
  if (options_.plot_path.empty()) return true;
  plot_.open(options_.plot_path, std::ios::binary | std::ios::trunc);
  return plot_.is_open();
}

bool RunReport::Finish() {
  PrintSummary(printer_, collector_.files(), options_.test, options_.folder,
               /*after_log=*/!options_.quiet, options_.json);
  PrintFolderContext(printer_, api_, options_.folder);
  if (!plot_.is_open()) return true;
  plot_ << SvgPlot(collector_.files(), options_.test, options_.folder);
  plot_.close();
  return static_cast<bool>(plot_);
}

void RunReport::Abandon() {
  if (!plot_.is_open()) return;
  plot_.close();
  std::remove(options_.plot_path.c_str());
}

}  // namespace cli
