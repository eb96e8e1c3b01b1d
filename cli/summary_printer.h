// The log printer of a run that is summed up: a block's outcome line in
// the JSON form carries the write call's duration, and the summary lines
// after the log go to the same output as the log lines, in order.
#ifndef CLI_SUMMARY_PRINTER_H_
#define CLI_SUMMARY_PRINTER_H_

#include <chrono>
#include <optional>
#include <string>

#include "cli/printer.h"

namespace cli {

class SummaryPrinter : public LinePrinter {
 public:
  SummaryPrinter(LineOutput& out, OutputForm form)
      : LinePrinter(out, form), out_(out), form_(form) {}

  // The duration of the write call that the next line reports; the JSON
  // form adds it to that line as "elapsed_us".
  void SetNextElapsed(std::chrono::nanoseconds elapsed) {
    next_elapsed_ = elapsed;
  }

  // A line of the summary after the log: in the text forms shown as an
  // unindented line, escaped as log lines are and red when `failed`; in the
  // JSON form `json_object` takes its place. Never counts as an error line.
  void AddSummary(const std::u16string& text, bool failed,
                  const std::string& json_object);

 protected:
  void AppendJsonMembers(std::string& members) override;

 private:
  LineOutput& out_;
  OutputForm form_;
  std::optional<std::chrono::nanoseconds> next_elapsed_;
  std::string line_;
};

}  // namespace cli

#endif  // CLI_SUMMARY_PRINTER_H_
