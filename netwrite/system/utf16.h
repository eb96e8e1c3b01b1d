// Reading UTF-16 text one character at a time.
#ifndef NETWRITE_SYSTEM_UTF16_H_
#define NETWRITE_SYSTEM_UTF16_H_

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

// Bytes of a name that are no character of the 8-bit character set (a file
// name on POSIX is any string of bytes) travel through UTF-16 as lone low
// surrogates U+DC80..U+DCFF, one per byte, so that widening and narrowing
// again gives the same bytes and the same file. Bytes below 0x80 never need
// this: they are always characters, so U+DC00..U+DC7F stay plain lone
// surrogates.
inline constexpr char16_t kRawByteBase = 0xDC00;

inline bool IsRawByteUnit(char16_t unit) {
  return unit >= 0xDC80 && unit <= 0xDCFF;
}

// The unit for a byte that is no character; a byte below 0x80 is kept as
// the character it is.
inline char16_t RawByteUnit(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value < 0x80 ? static_cast<char16_t>(value)
                      : static_cast<char16_t>(kRawByteBase + value);
}

inline char RawByte(char16_t unit) {
  return static_cast<char>(static_cast<unsigned char>(unit - kRawByteBase));
}

}  // namespace netwrite

#endif  // NETWRITE_SYSTEM_UTF16_H_
