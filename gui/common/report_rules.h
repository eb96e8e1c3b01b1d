// The rules of the error box that reports an exception that ended a click
// handler, shared by every front end: its title and its text.
#ifndef GUI_COMMON_REPORT_RULES_H_
#define GUI_COMMON_REPORT_RULES_H_

#include <string>
#include <string_view>

namespace zelwindow {

// Turns a text to lower case by the rules of the system at hand (Unicode on
// Qt, the user's locale on Windows).
using LowerCase = std::u16string (*)(std::u16string_view text);

// Lower case for ASCII letters only: enough for every name this program is
// shipped under.
std::u16string AsciiLowerCase(std::u16string_view text);

// The application title: the executable's file name without its folder
// ("/" and "\" both separate folders), cut at its first full stop, every
// character after the first in lower case ("C:\bin\ZELNetworkTest.exe"
// gives "Zelnetworktest").
std::u16string ApplicationTitle(std::u16string_view executable_path,
                                LowerCase lower = AsciiLowerCase);

// The box's text: the message, with a full stop added when its last
// character's code is higher than that of the full stop.
std::u16string ReportText(std::u16string_view message);

}  // namespace zelwindow

#endif  // GUI_COMMON_REPORT_RULES_H_
