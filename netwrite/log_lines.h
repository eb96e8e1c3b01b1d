// The fixed and composed lines of the test log and the error line.
#ifndef NETWRITE_LOG_LINES_H_
#define NETWRITE_LOG_LINES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "netwrite/file_api.h"
#include "netwrite/log_sink.h"

namespace netwrite {

// The system's message text with trailing bytes of code 0x20 or below and
// trailing full stops removed. Bytes of 0x80 and above are never removed,
// so a text in a multibyte character set keeps its last character.
std::string TrimSystemText(std::string_view raw);

// The trimmed system message text for an error code; empty when the system
// has none.
std::string SystemMessageText(FileApi& api, std::int32_t code);

// "Error %d: %s" with the code as a signed decimal number and the text
// inserted as it is (a per-cent sign in it is copied, not interpreted).
std::string ErrorLineText(std::int32_t code, std::string_view system_text);

// The message of a failed exclusive open in the size check:
// Cannot open file "<full path>". <trimmed system text>
std::string OpenFailureMessage(std::string_view full_path,
                               std::string_view system_text);

// Appends lines to a sink on behalf of a test run. Fixed lines are wide
// texts passed unchanged; composed lines are built as 8-bit text and widened
// with the thread's character set, as the system would show them.
class RunLog {
 public:
  RunLog(LogSink& sink, FileApi& api) : sink_(sink), api_(api) {}

  void Blank() { sink_.AddLog(std::u16string(), false, false); }
  void Fixed(std::u16string_view text, bool indented, bool error = false) {
    sink_.AddLog(std::u16string(text), indented, error);
  }
  void Composed(std::string_view text, bool indented, bool error = false) {
    sink_.AddLog(api_.Widen(text), indented, error);
  }
  // The error line for a code, always indented and red.
  void Error(std::int32_t code) {
    Composed(ErrorLineText(code, SystemMessageText(api_, code)), true, true);
  }

 private:
  LogSink& sink_;
  FileApi& api_;
};

}  // namespace netwrite

#endif  // NETWRITE_LOG_LINES_H_
