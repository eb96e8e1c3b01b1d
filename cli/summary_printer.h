// The log printer of a run that is summed up: a step's outcome line in the
// JSON form carries the step's time, and the summary lines after the log go
// to the same output as the log lines, in order.
#ifndef CLI_SUMMARY_PRINTER_H_
#define CLI_SUMMARY_PRINTER_H_

#include <chrono>
#include <string>

#include "cli/printer.h"

namespace cli {

class SummaryPrinter : public LinePrinter {
 public:
  SummaryPrinter(LineOutput& out, OutputForm form)
      : LinePrinter(out, form), out_(out), form_(form) {}

  // The JSON form adds the step's time to the line as "elapsed_us".
  void AddTimedLog(const std::u16string& text, bool indented, bool error,
                   std::chrono::nanoseconds elapsed) override;

  // A line of the summary after the log: in the text forms shown as an
  // unindented line, escaped as log lines are and red when `failed`; in the
  // JSON form `json_object` takes its place. Never counts as an error line.
  void AddSummary(const std::u16string& text, bool failed,
                  const std::string& json_object);

  bool json() const { return form_ == OutputForm::kJsonLines; }

 private:
  LineOutput& out_;
  OutputForm form_;
  std::string line_;
  std::string members_;
};

}  // namespace cli

#endif  // CLI_SUMMARY_PRINTER_H_
