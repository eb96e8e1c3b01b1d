// zelnettest's line forms with any UTF-16 text: the text forms are one
// line of valid UTF-8 in which no byte but the colour's own sequences could
// act on a terminal; every JSON line parses and gives back the exact text
// and flags.
//
// Input: the first byte holds the flags (bit 0 indented, bit 1 error), the
// rest is the text's UTF-16 units, two bytes each, low byte first.
//
// Built with clang and -fsanitize=fuzzer,address,undefined, linking the
// zelcli library (cli/printer.cpp; headers of netwrite and tests/support).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cli/printer.h"
#include "tests/support/json_line_reader.h"

namespace {

void Check(bool kept, const char* property) {
  if (kept) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

// Whether text is UTF-8 as RFC 3629 has it: shortest forms, no surrogates,
// nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (!json_line::DecodeUtf8(text, i)) return false;
  }
  return true;
}

// Whether text holds anything a terminal acts on: C0 (the line feed
// included), DEL, or a C1 character (UTF-8 C2 80 to C2 9F).
bool HoldsControls(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         text.substr(text.size() - end.size()) == end;
}

void CheckTextForm(cli::OutputForm form, std::u16string_view text,
                   bool indented, bool error) {
  std::string line;
  cli::AppendLine(line, form, text, indented, error);
  Check(EndsWith(line, "\n"), "a text line ends in a line feed");
  std::string_view body(line.data(), line.size() - 1);
  if (form == cli::OutputForm::kColour && error) {
    Check(StartsWith(body, "\x1b[31m") && EndsWith(body, "\x1b[0m"),
          "a red line starts and ends with the colour's sequences");
    body = body.substr(5, body.size() - 9);
  }
  Check(!HoldsControls(body), "no control character in a shown line");
  Check(IsUtf8(body), "a shown line is UTF-8");
  Check(!indented || StartsWith(body, "    "), "the indent comes first");
}

void CheckJsonForm(std::u16string_view text, bool indented, bool error) {
  std::string line;
  cli::AppendLine(line, cli::OutputForm::kJsonLines, text, indented, error);
  Check(EndsWith(line, "\n"), "a JSON line ends in a line feed");
  const std::string_view body(line.data(), line.size() - 1);
  Check(!HoldsControls(body), "no control character in a JSON line");
  const std::optional<json_line::Line> read = json_line::ReadLine(body);
  Check(read.has_value(), "a JSON line parses");
  Check(read->text == text, "a JSON line gives back the exact text");
  Check(read->indented == indented && read->error == error,
        "a JSON line gives back the flags");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const bool indented = (data[0] & 1) != 0;
  const bool error = (data[0] & 2) != 0;
  std::u16string text;
  for (std::size_t i = 1; i + 1 < size; i += 2) {
    text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  CheckTextForm(cli::OutputForm::kPlain, text, indented, error);
  CheckTextForm(cli::OutputForm::kColour, text, indented, error);
  CheckJsonForm(text, indented, error);
  return 0;
}
