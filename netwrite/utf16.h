// Reading UTF-16 text one character at a time.
#ifndef NETWRITE_UTF16_H_
#define NETWRITE_UTF16_H_

#include <cstddef>
#include <string_view>

namespace netwrite {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The character that starts at text[i], joining a surrogate pair; i is left
// on its last unit. A lone surrogate, which encodes nothing, reads as the
// replacement character.
inline char32_t NextCharacter(std::u16string_view text, std::size_t& i) {
  const char32_t unit = text[i];
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    return 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
  }
  if (unit >= 0xD800 && unit <= 0xDFFF) return kReplacementCharacter;
  return unit;
}

}  // namespace netwrite

#endif  // NETWRITE_UTF16_H_
