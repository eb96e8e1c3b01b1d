// A strict reader of zelnettest's JSON lines, for the tests and the fuzz
// target: one object whose members are strings or the literals true and
// false, as RFC 8259 has them (no raw control characters in strings,
// valid UTF-8 only). \u escapes are read as UTF-16 units, lone surrogates
// included, so that a line can be compared unit for unit with what was
// logged.
#ifndef TESTS_CLI_JSON_LINE_READER_H_
#define TESTS_CLI_JSON_LINE_READER_H_

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

// A member's value: a string's UTF-16 units, or the literal true or false.
struct Value {
  bool is_string = false;
  std::u16string text;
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
        return Value{false, {}, flag};
      }
    }
    std::optional<std::u16string> text = String();
    if (!text) return std::nullopt;
    return Value{true, *text, false};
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

  bool Escape(std::u16string& units) {
    if (++pos_ >= in_.size()) return false;
    const char c = in_[pos_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        units += static_cast<char16_t>(c);
        return true;
      case 'b':
        units += u'\b';
        return true;
      case 'f':
        units += u'\f';
        return true;
      case 'n':
        units += u'\n';
        return true;
      case 'r':
        units += u'\r';
        return true;
      case 't':
        units += u'\t';
        return true;
      case 'u':
        return HexUnit(units);
      default:
        return false;
    }
  }

  bool HexUnit(std::u16string& units) {
    if (pos_ + 4 > in_.size()) return false;
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = in_[pos_++];
      value <<= 4;
      if (h >= '0' && h <= '9') {
        value |= static_cast<unsigned>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        value |= static_cast<unsigned>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        value |= static_cast<unsigned>(h - 'A' + 10);
      } else {
        return false;
      }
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
  if (text == members->end() || indented == members->end() ||
      error == members->end() || !text->second.is_string ||
      indented->second.is_string || error->second.is_string) {
    return std::nullopt;
  }
  return Line{text->second.text, indented->second.flag, error->second.flag};
}

}  // namespace json_line

#endif  // TESTS_CLI_JSON_LINE_READER_H_
