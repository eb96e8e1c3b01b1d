#include "cli/run_report.h"

#include <utility>

#include "cli/exit_status.h"
#include "cli/folder_summary.h"
#include "cli/summary_format.h"
#include "cli/svg_plot.h"
#include "netwrite/run_steps.h"

namespace cli {

RunReport::RunReport(SummaryPrinter& printer, netwrite::FileApi& api,
                     ReportOptions options)
    : printer_(printer), api_(api), options_(std::move(options)) {
  if (!options_.quiet) renderer_.emplace(printer, api);
}

void RunReport::OnEvent(const netwrite::RunEvent& event) {
  tally_.OnEvent(event);
  if (renderer_) renderer_->OnEvent(event);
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
  // Asked once: the summary's hints compare the run's buffers with what
  // the folder line then shows.
  const netwrite::FolderContext context =
      DescribeGivenFolder(api_, options_.folder);
  PrintSummary(printer_, tally_, options_.folder,
               /*after_log=*/!options_.quiet, api_, context);
  PrintFolderContext(printer_, api_, options_.folder, context);
  if (printer_.json()) {
    printer_.AddSummary(
        u"", false,
        ResultJson(tally_, options_.folder, ExitStatusFor(tally_.verdict())));
  }
  if (!chart_.is_open()) return std::string();
  return chart_.Commit(SvgPlot(tally_.files(), options_.test, options_.folder,
                               tally_.buffers()));
}

void RunReport::Abandon() { chart_.Discard(); }

}  // namespace cli
