#include "gui/win32/exception_report.h"

#include <vector>

#include "gui/common/report_rules.h"
#include "gui/win32/wide_text.h"

namespace zelwin32 {
namespace {

// Lower case by the user's locale, as the system does it for titles.
std::u16string UserLowerCase(std::u16string_view text) {
  std::u16string lower(text);
  if (!lower.empty()) {
    ::CharLowerBuffW(reinterpret_cast<wchar_t*>(lower.data()),
                     static_cast<DWORD>(lower.size()));
  }
  return lower;
}

std::u16string ExecutablePath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(),
                                              static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      return std::u16string(reinterpret_cast<const char16_t*>(path.data()),
                            length);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::u16string ApplicationTitle() {
  return zelwindow::ApplicationTitle(ExecutablePath(), UserLowerCase);
}

void ShowExceptionReport(HWND owner, const std::u16string& message) {
  const std::u16string text = zelwindow::ReportText(message);
  const std::u16string title = ApplicationTitle();
  ::MessageBoxW(owner, AsWide(text), AsWide(title), MB_ICONERROR | MB_OK);
}

}  // namespace zelwin32
