// The headless front end's log sinks: each line goes to a stream the moment
// it is logged, as plain text, plain text with red error lines, or one JSON
// object per line.
#ifndef CLI_PRINTER_H_
#define CLI_PRINTER_H_

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "netwrite/log_sink.h"

namespace cli {

enum class OutputForm { kPlain, kColour, kJsonLines };

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text);

// The text escaped for a JSON string (without the quotation marks).
std::string JsonEscaped(const std::string& utf8);

class StreamSink : public netwrite::LogSink {
 public:
  StreamSink(std::ostream& out, OutputForm form) : out_(out), form_(form) {}

  void AddLog(const std::u16string& text, bool indented, bool error) override;

  // Whether any error line was logged so far.
  bool logged_error() const { return logged_error_; }

  // --- Run summary (cli/run_summary.h) ---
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
  // --- end of run summary ---

 private:
  std::ostream& out_;
  OutputForm form_;
  bool logged_error_ = false;
  std::optional<std::chrono::nanoseconds> next_elapsed_;
};

}  // namespace cli

#endif  // CLI_PRINTER_H_
