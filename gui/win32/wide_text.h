// Conversions between the texts of the shared code (UTF-8 layout texts,
// UTF-16 std::u16string) and the wide strings that user32 takes.
#ifndef GUI_WIN32_WIDE_TEXT_H_
#define GUI_WIN32_WIDE_TEXT_H_

#include <windows.h>

#include <string>
#include <string_view>

namespace zelwin32 {

// UTF-16 both, so a u16string's units are a WCHAR string's units.
inline const wchar_t* AsWide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The UTF-8 text of a stored layout as UTF-16.
std::u16string FromUtf8(std::string_view text);

// An 8-bit text in the thread's ANSI code page as UTF-16, as the messages
// of exceptions are.
std::u16string FromThreadCodePage(std::string_view text);

// A window's text.
std::u16string WindowText(HWND window);

}  // namespace zelwin32

#endif  // GUI_WIN32_WIDE_TEXT_H_
