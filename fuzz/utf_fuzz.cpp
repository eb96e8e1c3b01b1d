// Widening and narrowing: any bytes come back as they were, in a UTF-8 and
// in the ASCII locale, and widening always gives well-formed UTF-16 apart
// from the units that stand for single bytes.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "netwrite/system/file_api_posix.h"
#include "netwrite/system/utf16.h"

namespace {

using zel_fuzz::Check;

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Surrogates only in pairs, or alone as a byte's unit (U+DC80..U+DCFF).
bool WellFormedButForBytes(std::u16string_view text, bool allow_bytes) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHigh(text[i])) {
      if (i + 1 == text.size() || !IsLow(text[i + 1])) return false;
      ++i;
    } else if (IsLow(text[i])) {
      if (!allow_bytes || !netwrite::IsRawByteUnit(text[i])) return false;
    }
  }
  return true;
}

void CheckBytes(netwrite::PosixFileApi& api, const std::string& bytes) {
  const std::u16string wide = api.Widen(bytes);
  Check(WellFormedButForBytes(wide, true),
        "widening gives UTF-16 with lone units only for bytes");
  Check(api.Narrow(wide) == bytes, "Narrow(Widen(bytes)) == bytes");
}

// Text typed into the path field that holds only characters comes back
// from the system's UTF-8 as it was typed.
void CheckText(netwrite::PosixFileApi& api, const std::uint8_t* data,
               std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  if (!WellFormedButForBytes(text, false)) {
    api.Narrow(text);  // anything may be typed; it must not break
    return;
  }
  Check(api.Widen(api.Narrow(text)) == text,
        "Widen(Narrow(text)) == text in UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  netwrite::PosixFileApi api;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::setlocale(LC_CTYPE, "C");
  CheckBytes(api, bytes);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  CheckBytes(api, bytes);
  CheckText(api, data, size);
  return 0;
}
