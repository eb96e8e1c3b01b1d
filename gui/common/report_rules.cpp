#include "gui/common/report_rules.h"

namespace zelwindow {

std::u16string AsciiLowerCase(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
  }
  return lower;
}

std::u16string ApplicationTitle(std::u16string_view executable_path,
                                LowerCase lower) {
  const auto folder_end = executable_path.find_last_of(u"/\\");
  std::u16string_view name = folder_end == std::u16string_view::npos
                                 ? executable_path
                                 : executable_path.substr(folder_end + 1);
  name = name.substr(0, name.find(u'.'));
  if (name.empty()) return {};
  return std::u16string(name.substr(0, 1)) + lower(name.substr(1));
}

std::u16string ReportText(std::u16string_view message) {
  std::u16string text(message);
  if (!text.empty() && text.back() > u'.') text += u'.';
  return text;
}

}  // namespace zelwindow
