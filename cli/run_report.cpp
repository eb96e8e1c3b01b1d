#include "cli/run_report.h"

#include <utility>
#include <variant>

#include "cli/exit_status.h"
#include "cli/folder_summary.h"
#include "cli/json_fields.h"
#include "cli/run_metrics.h"
#include "cli/summary_format.h"
#include "cli/svg_plot.h"
#include "cli/verify_summary.h"
#include "netwrite/run_steps.h"
#include "netwrite/verify_log.h"

namespace cli {

RunReport::RunReport(SummaryPrinter& printer, netwrite::FileApi& api,
                     ReportOptions options)
    : printer_(printer),
      api_(api),
      options_(std::move(options)),
      last_line_(options_.quiet ? nullptr : &printer),
      renderer_(last_line_, api),
      started_(std::chrono::steady_clock::now()) {}

void RunReport::LastLineSink::Remember(const std::u16string& text) {
  if (!text.empty()) last_ = text;
}

void RunReport::LastLineSink::AddLog(const std::u16string& text, bool indented,
                                     bool error) {
  Remember(text);
  if (printer_ != nullptr) printer_->AddLog(text, indented, error);
}

void RunReport::LastLineSink::AddTimedLog(const std::u16string& text,
                                          bool indented, bool error,
                                          std::chrono::nanoseconds elapsed) {
  Remember(text);
  if (printer_ != nullptr) {
    printer_->AddTimedLog(text, indented, error, elapsed);
  }
}

void RunReport::OnEvent(const netwrite::RunEvent& event) {
  tally_.OnEvent(event);
  renderer_.OnEvent(event);
  const auto* creation = std::get_if<netwrite::Creation>(&event);
  if (creation != nullptr && creation->held_elsewhere) throw FolderHeld();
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

std::string RunReport::OpenMetrics() {
  if (options_.metrics_path.empty()) return std::string();
  return metrics_.Open(options_.metrics_path, TestFileNames());
}

std::string RunReport::WriteMetrics(bool timed_out, int exit_status) {
  if (!metrics_.is_open()) return std::string();
  RunEnd end;
  end.test = options_.test;
  end.folder = options_.folder;
  end.timed_out = timed_out;
  end.duration = std::chrono::steady_clock::now() - started_;
  end.ended = std::chrono::system_clock::now();
  end.exit_status = exit_status;
  return metrics_.Commit(RunMetrics(tally_, end));
}

void RunReport::DescribeFolder() {
  folder_context_ = cli::DescribeFolder(api_, options_.folder);
}

std::string RunReport::Finish() {
  // Asked once: the summary's hints compare the run's buffers with what
  // the folder line then shows.
  if (!folder_context_) DescribeFolder();
  PrintSummary(printer_, tally_, options_.folder,
               /*after_log=*/!options_.quiet, api_, *folder_context_);
  // The JSON form has the facts in each file's "uncached".
  if (const std::u16string view = ClientViewLine(tally_);
      !view.empty() && !printer_.json()) {
    printer_.AddSummary(view, false, std::string());
  }
  PrintFolderContext(printer_, api_, options_.folder, *folder_context_);
  PrintCheckCommand();
  PrintResult(tally_.verdict(), ExitStatusFor(tally_.verdict()));
  if (!chart_.is_open()) return std::string();
  return chart_.Commit(SvgPlot(tally_.files(), options_.test, options_.folder,
                               tally_.buffers()));
}

void RunReport::FinishTimedOut(const std::string& limit) {
  chart_.Discard();
  tally_.CutShortByTimeLimit();
  // Without the folder's facts, which the run's thread may be asking for
  // still: the hints then say nothing about the buffers' alignment.
  PrintSummary(printer_, tally_, options_.folder,
               /*after_log=*/!options_.quiet, api_);
  const std::u16string limit_text = api_.Widen(limit);
  // Before the first log line the run was still asking the folder about
  // its test files.
  const std::u16string stood =
      last_line_.last().empty()
          ? u"; the run had not begun its first step: the folder did not "
            u"answer"
          : u"; the run stood at: " + last_line_.last();
  printer_.AddSummary(u"Summary: timed out after " + limit_text + stood,
                      /*failed=*/true,
                      "{\"timeout\": {\"limit\": " + JsonText(limit_text) +
                          ", \"last_line\": " + JsonText(last_line_.last()) +
                          "}}");
  PrintResult(tally_.verdict(), kExitTimedOut);
}

void RunReport::FinishHeld() {
  chart_.Discard();
  PrintResult(netwrite::Verdict::kUntested, kExitFolderHeld);
}

void RunReport::PrintCheckCommand() {
  if (options_.test != netwrite::TestKind::kStamp || printer_.json()) return;
  const std::string id = netwrite::RunIdText(tally_.run_id());
  const std::u16string id_words(id.begin(), id.end());
  std::u16string line = u"Summary: run id " + id_words;
  if (tally_.started()) line += u", started " + UtcText(*tally_.started());
  printer_.AddSummary(line, false, std::string());
  printer_.AddSummary(u"Summary: to check it from anywhere: zelnettest check " +
                          options_.folder_word + u" --run " + id_words,
                      false, std::string());
}

void RunReport::PrintResult(netwrite::Verdict verdict, int exit_status) {
  if (!printer_.json()) return;
  printer_.AddSummary(
      u"", false,
      ResultJson(options_.test, tally_, options_.folder, verdict, exit_status));
}

void RunReport::Abandon() {
  chart_.Discard();
  metrics_.Discard();
}

}  // namespace cli
