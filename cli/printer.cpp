#include "cli/printer.h"

#include "netwrite/system/utf16.h"

namespace cli {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kRed[] = "\x1b[31m";
constexpr char kColourOff[] = "\x1b[0m";
constexpr char kIndent[] = "    ";  // netwrite::kIndent in UTF-8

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

// C0, DEL and C1: what a terminal may act on instead of showing.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendHexEscape(std::string& out, unsigned byte) {
  out += '\\';
  out += 'x';
  out += kUpperHex[(byte >> 4) & 0xF];
  out += kUpperHex[byte & 0xF];
}

void AppendJsonUnitEscape(std::string& out, char16_t unit) {
  out += "\\u";
  out += kLowerHex[(unit >> 12) & 0xF];
  out += kLowerHex[(unit >> 8) & 0xF];
  out += kLowerHex[(unit >> 4) & 0xF];
  out += kLowerHex[unit & 0xF];
}

bool IsPlainAscii(char16_t unit) { return unit >= 0x20 && unit < 0x7F; }

// Appends the run of units from i on that stand for themselves in the form
// (printable ASCII; in JSON without '"' and '\\'), in one step: nearly
// every log line is all such units, and a line must cost next to nothing
// beside a write to a share. Returns where the run ends.
template <bool kForJson>
std::size_t AppendAsciiRun(std::string& out, std::u16string_view text,
                           std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && IsPlainAscii(text[end]) &&
         (!kForJson || (text[end] != '"' && text[end] != '\\'))) {
    ++end;
  }
  const std::size_t at = out.size();
  out.resize(at + (end - i));
  char* to = out.data() + at;
  for (std::size_t k = i; k < end; ++k) *to++ = static_cast<char>(text[k]);
  return end;
}

const char* Flag(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    AppendUtf8(out, netwrite::NextCharacter(text, i));
  }
  return out;
}

void AppendShown(std::string& out, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    i = AppendAsciiRun<false>(out, text, i);
    if (i == text.size()) break;
    const char16_t unit = text[i];
    if (netwrite::IsRawByteUnit(unit)) {
      // A byte of a name that is no character (lone: a unit after a high
      // surrogate is read with it below).
      AppendHexEscape(out, static_cast<unsigned char>(netwrite::RawByte(unit)));
    } else {
      const char32_t c = netwrite::NextCharacter(text, i);
      if (IsControl(c)) {
        AppendHexEscape(out, static_cast<unsigned>(c));
      } else {
        AppendUtf8(out, c);
      }
    }
  }
}

void AppendJsonText(std::string& out, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    i = AppendAsciiRun<true>(out, text, i);
    if (i == text.size()) break;
    const char16_t unit = text[i];
    if (unit == '"' || unit == '\\') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit == '\n') {
      out += "\\n";
    } else if (unit == '\r') {
      out += "\\r";
    } else if (unit == '\t') {
      out += "\\t";
    } else if (IsControl(unit)) {
      AppendJsonUnitEscape(out, unit);
    } else if (IsHighSurrogate(unit) && i + 1 < text.size() &&
               IsLowSurrogate(text[i + 1])) {
      AppendUtf8(out, netwrite::NextCharacter(text, i));
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // Encodes no character, so it has no UTF-8 form; the escape keeps it.
      AppendJsonUnitEscape(out, unit);
    } else {
      AppendUtf8(out, unit);
    }
  }
}

void AppendLine(std::string& out, OutputForm form, std::u16string_view text,
                bool indented, bool error, std::string_view json_members) {
  if (form == OutputForm::kJsonLines) {
    out += "{\"text\": \"";
    AppendJsonText(out, text);
    out += "\", \"indented\": ";
    out += Flag(indented);
    out += ", \"error\": ";
    out += Flag(error);
    out += json_members;
    out += "}\n";
    return;
  }
  const bool red = error && form == OutputForm::kColour;
  if (red) out += kRed;
  if (indented) out += kIndent;
  AppendShown(out, text);
  if (red) out += kColourOff;
  out += '\n';
}

void LinePrinter::AddLog(const std::u16string& text, bool indented,
                         bool error) {
  AddLine(text, indented, error, {});
}

void LinePrinter::AddLine(const std::u16string& text, bool indented, bool error,
                          std::string_view json_members) {
  line_.clear();
  AppendLine(line_, form_, text, indented, error, json_members);
  out_.Put(line_);
}

}  // namespace cli
