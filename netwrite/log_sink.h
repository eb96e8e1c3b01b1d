// Where the tests report what they did: one line at a time.
#ifndef NETWRITE_LOG_SINK_H_
#define NETWRITE_LOG_SINK_H_

#include <chrono>
#include <string>

namespace netwrite {

// A log line is a UTF-16 text and two flags: indented lines are shown after
// kIndent, error lines in red instead of black. A blank line is an empty
// text with both flags off.
inline constexpr char16_t kIndent[] = u"    ";

class LogSink {
 public:
  virtual ~LogSink() = default;

  // Appends one line at the end of the log. An implementation may throw
  // (for example when its view is full); the exception then ends the run
  // that logged, as any exception the tests do not catch.
  virtual void AddLog(const std::u16string& text, bool indented,
                      bool error) = 0;

  // Appends the line that reports a step's outcome, with the time the step
  // took (for a block, the write call alone). A sink that shows no times
  // appends it as AddLog does.
  virtual void AddTimedLog(const std::u16string& text, bool indented,
                           bool error, std::chrono::nanoseconds /*elapsed*/) {
    AddLog(text, indented, error);
  }
};

// The text as a view shows it: the indent first for an indented line.
inline std::u16string ShownText(const std::u16string& text, bool indented) {
  return indented ? kIndent + text : text;
}

}  // namespace netwrite

#endif  // NETWRITE_LOG_SINK_H_
