// The report of an exception that ended a click handler: the error box of
// the platform's default report, after which the window works on.
#ifndef GUI_WIN32_EXCEPTION_REPORT_H_
#define GUI_WIN32_EXCEPTION_REPORT_H_

#include <windows.h>

#include <string>

namespace zelwin32 {

// The running executable's application title (report_rules.h).
std::u16string ApplicationTitle();

// Shows the error box (error icon, OK) owned by `owner`, titled with the
// application title, with the message and the full-stop rule; returns
// after OK.
void ShowExceptionReport(HWND owner, const std::u16string& message);

}  // namespace zelwin32

#endif  // GUI_WIN32_EXCEPTION_REPORT_H_
