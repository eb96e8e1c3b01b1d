// A strict reader of zelnettest's JSON lines, for the tests and the fuzz
// target: one object whose members are strings, numbers or the literals
// true and false, as RFC 8259 has them (no raw control characters in
// strings, valid UTF-8 only). \u escapes are read as UTF-16 units, lone
// surrogates included, so that a line can be compared unit for unit with
// what was logged.
#ifndef TESTS_SUPPORT_JSON_LINE_READER_H_
#define TESTS_SUPPORT_JSON_LINE_READER_H_

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "netwrite/system/utf16.h"

namespace json_line {

// The UTF-8 character that starts at in[pos], as RFC 3629 has it: shortest
// form, no surrogates, at most U+10FFFF. pos is left after it; nullopt when
// the bytes there are no such character.
inline std::optional<char32_t> DecodeUtf8(std::string_view in,
                                          std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(in[pos++]);
  int more;
  char32_t c;
  if (lead < 0x80) {
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  for (int k = 0; k < more; ++k) {
    if (pos >= in.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(in[pos++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < smallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return std::nullopt;
  }
  return c;
}

// Appends c in UTF-8: the lead byte marks how many bytes follow, each of
// them carrying six bits.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  const int more = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  constexpr unsigned kLead[] = {0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(kLead[more] | (c >> (6 * more)));
  for (int k = more - 1; k >= 0; --k) {
    out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
  }
}

// The bytes a logged text stands for: a unit that carries a byte of a name
// that is no character as that byte, every other character in UTF-8 (a
// lone surrogate of another kind as the replacement character).
inline std::string BytesOf(std::u16string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (netwrite::IsRawByteUnit(text[i])) {
      bytes += netwrite::RawByte(text[i]);
    } else {
      AppendUtf8(bytes, netwrite::NextCharacter(text, i));
    }
  }
  return bytes;
}

// A member's value: a string's UTF-16 units, a number as written, or the
// literal true or false.
struct Value {
  enum class Kind { kString, kNumber, kFlag };
  Kind kind = Kind::kString;
  std::u16string text;
  std::string number;
  bool flag = false;
};

struct Line {
  std::u16string text;
  bool indented = false;
  bool error = false;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  // The members of the one object that makes up the input, or nullopt when
  // the input is anything else.
  std::optional<std::map<std::string, Value>> Object() {
    std::map<std::string, Value> members;
    SkipBlanks();
    if (!Take('{')) return std::nullopt;
    SkipBlanks();
    if (Take('}')) return End(members);
    for (;;) {
      SkipBlanks();
      std::optional<std::u16string> name = String();
      SkipBlanks();
      if (!name || !Take(':')) return std::nullopt;
      SkipBlanks();
      std::optional<Value> value = ReadValue();
      if (!value) return std::nullopt;
      std::string key(name->begin(), name->end());
      if (!members.emplace(key, *value).second) return std::nullopt;
      SkipBlanks();
      if (Take('}')) return End(members);
      if (!Take(',')) return std::nullopt;
    }
  }

 private:
  std::optional<std::map<std::string, Value>> End(
      std::map<std::string, Value>& members) {
    SkipBlanks();
    if (pos_ != in_.size()) return std::nullopt;
    return members;
  }

  std::optional<Value> ReadValue() {
    for (const bool flag : {true, false}) {
      const std::string_view literal = flag ? "true" : "false";
      if (in_.substr(pos_, literal.size()) == literal) {
        pos_ += literal.size();
        return Value{Value::Kind::kFlag, {}, {}, flag};
      }
    }
    if (pos_ < in_.size() && (in_[pos_] == '-' || IsDigit(in_[pos_]))) {
      std::optional<std::string> number = Number();
      if (!number) return std::nullopt;
      return Value{Value::Kind::kNumber, {}, *number, false};
    }
    std::optional<std::u16string> text = String();
    if (!text) return std::nullopt;
    return Value{Value::Kind::kString, *text, {}, false};
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // A number: a minus sign if any, an integer part without leading zeros,
  // then perhaps a fraction and an exponent.
  std::optional<std::string> Number() {
    const std::size_t start = pos_;
    Take('-');
    if (!Take('0') && !Digits()) return std::nullopt;
    if (Take('.') && !Digits()) return std::nullopt;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!Digits()) return std::nullopt;
    }
    return std::string(in_.substr(start, pos_ - start));
  }

  // One digit or more; whether there was one.
  bool Digits() {
    const std::size_t start = pos_;
    while (pos_ < in_.size() && IsDigit(in_[pos_])) ++pos_;
    return pos_ > start;
  }

  std::optional<std::u16string> String() {
    if (!Take('"')) return std::nullopt;
    std::u16string units;
    while (pos_ < in_.size()) {
      const auto c = static_cast<unsigned char>(in_[pos_]);
      if (c == '"') {
        ++pos_;
        return units;
      }
      if (c < 0x20) return std::nullopt;
      if (c == '\\') {
        if (!Escape(units)) return std::nullopt;
      } else if (!Utf8Character(units)) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // The escapes besides \u: the letter after the backslash and the unit
  // it stands for.
  static constexpr std::pair<char, char16_t> kEscapes[] = {
      {'"', u'"'},  {'\\', u'\\'}, {'/', u'/'},  {'b', u'\b'},
      {'f', u'\f'}, {'n', u'\n'},  {'r', u'\r'}, {'t', u'\t'}};

  bool Escape(std::u16string& units) {
    if (++pos_ >= in_.size()) return false;
    const char c = in_[pos_++];
    if (c == 'u') return HexUnit(units);
    for (const auto& [letter, unit] : kEscapes) {
      if (c != letter) continue;
      units += unit;
      return true;
    }
    return false;
  }

  // A hexadecimal digit's value, or -1 for any other character.
  static int HexValue(char h) {
    if (IsDigit(h)) return h - '0';
    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    return -1;
  }

  bool HexUnit(std::u16string& units) {
    if (pos_ + 4 > in_.size()) return false;
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      const int digit = HexValue(in_[pos_++]);
      if (digit < 0) return false;
      value = (value << 4) | static_cast<unsigned>(digit);
    }
    units += static_cast<char16_t>(value);
    return true;
  }

  // One UTF-8 character, appended as its UTF-16 units.
  bool Utf8Character(std::u16string& units) {
    const std::optional<char32_t> c = DecodeUtf8(in_, pos_);
    if (!c) return false;
    if (*c < 0x10000) {
      units += static_cast<char16_t>(*c);
    } else {
      units += static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF));
    }
    return true;
  }

  bool Take(char c) {
    if (pos_ < in_.size() && in_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void SkipBlanks() {
    while (pos_ < in_.size() && (in_[pos_] == ' ' || in_[pos_] == '\t' ||
                                 in_[pos_] == '\n' || in_[pos_] == '\r')) {
      ++pos_;
    }
  }

  std::string_view in_;
  std::size_t pos_ = 0;
};

// Reads a log line: an object with a string "text" and the flags
// "indented" and "error" (other members are allowed and ignored).
inline std::optional<Line> ReadLine(std::string_view json) {
  const auto members = Reader(json).Object();
  if (!members) return std::nullopt;
  const auto text = members->find("text");
  const auto indented = members->find("indented");
  const auto error = members->find("error");
  const auto holds = [&](auto member, Value::Kind kind) {
    return member != members->end() && member->second.kind == kind;
  };
  if (!holds(text, Value::Kind::kString) ||
      !holds(indented, Value::Kind::kFlag) ||
      !holds(error, Value::Kind::kFlag)) {
    return std::nullopt;
  }
  return Line{text->second.text, indented->second.flag, error->second.flag};
}

}  // namespace json_line

#endif  // TESTS_SUPPORT_JSON_LINE_READER_H_
