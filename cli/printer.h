// The headless front end's log sinks: each line goes to a stream the moment
// it is logged, as plain text, plain text with red error lines, or one JSON
// object per line.
#ifndef CLI_PRINTER_H_
#define CLI_PRINTER_H_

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

 private:
  std::ostream& out_;
  OutputForm form_;
  bool logged_error_ = false;
};

}  // namespace cli

#endif  // CLI_PRINTER_H_
