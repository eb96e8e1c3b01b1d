#include "cli/printer.h"

#include <cstdio>
#include <utility>

#include "netwrite/utf16.h"

namespace cli {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

const char* Flag(bool value) { return value ? "true" : "false"; }

// Microseconds to the nanosecond: a small write on a fast disk takes less
// than one microsecond, which a whole number would show as 0.
std::string Microseconds(std::chrono::nanoseconds elapsed) {
  const long long ns = elapsed.count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", ns / 1000, ns % 1000);
  return text;
}

}  // namespace

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    AppendUtf8(out, netwrite::NextCharacter(text, i));
  }
  return out;
}

std::string JsonEscaped(const std::string& utf8) {
  std::string out;
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

void StreamSink::AddLog(const std::u16string& text, bool indented, bool error) {
  logged_error_ = logged_error_ || error;
  const std::optional<std::chrono::nanoseconds> elapsed =
      std::exchange(next_elapsed_, std::nullopt);
  if (form_ == OutputForm::kJsonLines) {
    out_ << "{\"text\": \"" << JsonEscaped(ToUtf8(text))
         << "\", \"indented\": " << Flag(indented)
         << ", \"error\": " << Flag(error);
    if (elapsed) out_ << ", \"elapsed_us\": " << Microseconds(*elapsed);
    out_ << "}\n";
  } else {
    const std::string shown = ToUtf8(netwrite::ShownText(text, indented));
    if (error && form_ == OutputForm::kColour) {
      out_ << "\x1b[31m" << shown << "\x1b[0m\n";
    } else {
      out_ << shown << '\n';
    }
  }
  // Each line is seen the moment it is logged, also through a pipe.
  out_.flush();
}

void StreamSink::AddSummary(const std::u16string& text, bool failed,
                            const std::string& json_object) {
  if (form_ == OutputForm::kJsonLines) {
    out_ << json_object << '\n';
    out_.flush();
    return;
  }
  const bool logged_error = logged_error_;
  AddLog(text, false, failed);
  logged_error_ = logged_error;
}

}  // namespace cli
