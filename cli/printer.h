// The headless front end's line forms: plain text, plain text with red
// error lines, or one JSON object per line, always in UTF-8.
//
// A folder name is whatever bytes the user or the mount table gave, so a
// log line may hold control characters. In the text forms they are shown
// escaped as \xNN, so that no byte of a name can move the cursor, retitle
// or clear a terminal, end the red colour early or forge a log line; the
// only escape sequences written are the colour's own. JSON keeps the exact
// text, escaped so that every line parses and reads back to the same
// UTF-16 units.
#ifndef CLI_PRINTER_H_
#define CLI_PRINTER_H_

#include <ostream>
#include <string>
#include <string_view>

#include "netwrite/log_sink.h"

namespace cli {

enum class OutputForm { kPlain, kColour, kJsonLines };

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD. Nothing is escaped.
std::string ToUtf8(std::u16string_view text);

// Appends the text as the text forms show it, in UTF-8: control characters
// (U+0000-U+001F, U+007F, U+0080-U+009F) as \xNN with the code in two
// upper-case hex digits; a lone U+DC80-U+DCFF, which stands for a byte of a
// name that is no character, as \xNN of that byte; any other lone surrogate
// as U+FFFD. A backslash stays as it is, so UNC paths read as typed.
void AppendShown(std::string& out, std::u16string_view text);

// Appends the exact text as the inside of a JSON string: quotation mark,
// backslash, control characters (C0, DEL, C1) and lone surrogates escaped.
void AppendJsonText(std::string& out, std::u16string_view text);

// Appends one whole line in the form, ending in a line feed. json_members,
// if any, is placed after the "error" member of a JSON line and must start
// with a comma (for example `, "elapsed_us": 12`); the text forms ignore it.
void AppendLine(std::string& out, OutputForm form, std::u16string_view text,
                bool indented, bool error, std::string_view json_members = {});

// Where formed lines go: each call hands over one or more whole lines.
class LineOutput {
 public:
  virtual ~LineOutput() = default;
  // May throw when the output has failed; the run that logged then ends.
  virtual void Put(std::string_view lines) = 0;
};

// The log sink of the headless front end: forms each line and hands it to
// the output.
class LinePrinter : public netwrite::LogSink {
 public:
  LinePrinter(LineOutput& out, OutputForm form) : out_(out), form_(form) {}

  void AddLog(const std::u16string& text, bool indented, bool error) override;

 protected:
  // Forms one line and hands it over; `json_members` as AppendLine takes
  // them (a subclass adds members such as a step's time).
  void AddLine(const std::u16string& text, bool indented, bool error,
               std::string_view json_members);

 private:
  LineOutput& out_;
  OutputForm form_;
  std::string line_;  // reused, so forming a line allocates nothing
};

// Lines into a stream as they come, for callers that have one.
class StreamSink : public LinePrinter {
 public:
  StreamSink(std::ostream& out, OutputForm form)
      : LinePrinter(adapter_, form), adapter_(out) {}

 private:
  class StreamOutput : public LineOutput {
   public:
    explicit StreamOutput(std::ostream& out) : out_(out) {}
    void Put(std::string_view lines) override {
      out_.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    }

   private:
    std::ostream& out_;
  };

  StreamOutput adapter_;
};

}  // namespace cli

#endif  // CLI_PRINTER_H_
