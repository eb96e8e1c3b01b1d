#include "cli/run_report.h"

#include <cstdio>
#include <utility>

#include "cli/summary_format.h"
#include "cli/svg_plot.h"

namespace cli {

RunReport::RunReport(StreamSink& printer, netwrite::FileApi& api,
                     ReportOptions options)
    : printer_(printer),
      timed_api_(api),
      follower_(options.quiet ? nullptr : &printer, timed_api_),
      options_(std::move(options)) {}

std::optional<std::string> RunReport::OpenPlot() {
  if (options_.plot_path.empty()) return std::nullopt;
  plot_.open(options_.plot_path, std::ios::binary | std::ios::trunc);
  if (!plot_)
    return "cannot create the chart file '" + options_.plot_path + "'";
  return std::nullopt;
}

std::optional<std::string> RunReport::Finish() {
  PrintSummary(printer_, follower_.files(), options_.test, options_.folder,
               /*after_log=*/!options_.quiet, options_.json);
  if (!plot_.is_open()) return std::nullopt;
  plot_ << SvgPlot(follower_.files(), options_.test, options_.folder);
  plot_.close();
  if (!plot_) return "cannot write the chart file '" + options_.plot_path + "'";
  return std::nullopt;
}

void RunReport::Abandon() {
  if (!plot_.is_open()) return;
  plot_.close();
  std::remove(options_.plot_path.c_str());
}

}  // namespace cli
