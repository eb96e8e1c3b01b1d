#include "gui/win32/wide_text.h"

#include <climits>

namespace zelwin32 {
namespace {

std::u16string Widened(UINT code_page, std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      ::MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(length), u'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), size,
                        reinterpret_cast<wchar_t*>(wide.data()), length);
  return wide;
}

}  // namespace

std::u16string FromUtf8(std::string_view text) {
  return Widened(CP_UTF8, text);
}

std::u16string FromThreadCodePage(std::string_view text) {
  return Widened(CP_THREAD_ACP, text);
}

std::u16string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  const int copied = ::GetWindowTextW(
      window, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

}  // namespace zelwin32
