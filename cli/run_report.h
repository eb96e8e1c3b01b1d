// What zelnettest makes of a run besides running it: the log's lines
// (unless quiet), the summary after the log, the line that says where the
// test ran, and for the write and limit tests the chart, all from the run's
// events. main() wires it in with a few calls.
#ifndef CLI_RUN_REPORT_H_
#define CLI_RUN_REPORT_H_

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/replaced_file.h"
#include "cli/summary_printer.h"
#include "netwrite/log_lines.h"
#include "netwrite/run_events.h"
#include "netwrite/run_tally.h"
#include "netwrite/system/file_api.h"
#include "netwrite/system/folder_context.h"

namespace cli {

struct ReportOptions {
  netwrite::TestKind test = netwrite::TestKind::kWrite;
  std::u16string folder;  // as given, for the summary and the chart
  // The folder as one word of a command line (quoted where a shell or the
  // C runtime would split it), for the check command stamp ends with.
  std::u16string folder_word;
  bool quiet = false;        // only the summary, no log lines
  std::string plot_path;     // empty: no chart
  std::string metrics_path;  // empty: no metrics file
};

// Thrown from OnEvent when a test file's creation was refused because
// another opening holds the file (another run of this folder): the run
// stops there, before it touches another test file.
class FolderHeld : public std::runtime_error {
 public:
  FolderHeld()
      : std::runtime_error("another run or program holds the test files") {}
};

class RunReport : public netwrite::RunListener {
 public:
  RunReport(SummaryPrinter& printer, netwrite::FileApi& api,
            ReportOptions options);

  // Prepare the chart's file and the metrics file before the run, so that
  // a path that cannot be written is known before minutes of testing.
  // Each returns the reason it cannot, empty when it can (or when no such
  // file is wanted).
  std::string OpenPlot();
  std::string OpenMetrics();

  // Each event goes to the tally, and unless the log is kept back, to the
  // printer as the log's lines. Throws FolderHeld after a creation that
  // another opening refused.
  void OnEvent(const netwrite::RunEvent& event) override;

  // Asks the system about the folder for the line that says where the test
  // ran: a call that can hang with the share, so a run with a time limit
  // makes it before the limit lets go of the run. Finish makes it when it
  // was not made.
  void DescribeFolder();

  // After a completed run: the summary, the folder's line, then the chart.
  // Returns the reason the chart could not be written, empty when it was.
  std::string Finish();

  // After a run whose time limit (`limit`, as given) came first, from
  // another thread while the run's may still hang in a file call: the
  // summary of what the run came to and the line that says where it stood
  // (its last log line). No folder line, which would ask the folder again;
  // the chart's name keeps its old file.
  void FinishTimedOut(const std::string& limit);

  // After another run was found holding the test files: in the JSON form
  // the result object says so (verdict untested); the chart's name keeps
  // its old file.
  void FinishHeld();

  // Last, once the exit status is known: the metrics file, if one is
  // wanted. Returns the reason it could not be written, empty when it was.
  std::string WriteMetrics(bool timed_out, int exit_status);

  // After a run that an exception ended: no summary of a half run, and the
  // chart's and the metrics file's names keep their old files.
  void Abandon();

  const netwrite::RunTally& tally() const { return tally_; }

 private:
  // Remembers the text of the last line logged, printed or not, which says
  // where a run that hangs stands.
  class LastLineSink : public netwrite::LogSink {
   public:
    explicit LastLineSink(netwrite::LogSink* printer) : printer_(printer) {}
    void AddLog(const std::u16string& text, bool indented, bool error) override;
    void AddTimedLog(const std::u16string& text, bool indented, bool error,
                     std::chrono::nanoseconds elapsed) override;
    const std::u16string& last() const { return last_; }

   private:
    void Remember(const std::u16string& text);
    netwrite::LogSink* printer_;  // nullptr when quiet
    std::u16string last_;
  };

  // Stamp's last lines in the text forms: the run's id and start, and the
  // command that checks the files from anywhere.
  void PrintCheckCommand();
  // In the JSON form, the last object: the run as a whole.
  void PrintResult(netwrite::Verdict verdict, int exit_status);
  // The names the run gives its test files, which the chart and the
  // metrics file must not take.
  std::vector<std::string> TestFileNames();

  SummaryPrinter& printer_;
  netwrite::FileApi& api_;
  ReportOptions options_;
  netwrite::RunTally tally_;
  LastLineSink last_line_;
  netwrite::LogRenderer renderer_;
  std::chrono::steady_clock::time_point started_;
  std::optional<netwrite::FolderContext> folder_context_;
  ReplacedFile chart_;
  ReplacedFile metrics_;
};

}  // namespace cli

#endif  // CLI_RUN_REPORT_H_
