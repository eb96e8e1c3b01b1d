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
      timed_api_(api),
      follower_(options.quiet ? nullptr : &printer, timed_api_),
      options_(std::move(options)) {}

bool RunReport::OpenPlot() {
  if (options_.plot_path.empty()) return true;
  plot_.open(options_.plot_path, std::ios::binary | std::ios::trunc);
  return plot_.is_open();
}

bool RunReport::Finish() {
  PrintSummary(printer_, follower_.files(), options_.test, options_.folder,
               /*after_log=*/!options_.quiet, options_.json);
  PrintFolderContext(printer_, timed_api_, options_.folder);
  if (!plot_.is_open()) return true;
  plot_ << SvgPlot(follower_.files(), options_.test, options_.folder);
  plot_.close();
  return static_cast<bool>(plot_);
}

void RunReport::Abandon() {
  if (!plot_.is_open()) return;
  plot_.close();
  std::remove(options_.plot_path.c_str());
}

}  // namespace cli
