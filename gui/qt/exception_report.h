// The report of an exception that ended a click handler: an error box in
// the manner of the platform's default report, after which the window works
// on. Qt cannot carry an exception through its event loop, so each handler
// catches what escapes a run and shows this report itself.
#ifndef GUI_QT_EXCEPTION_REPORT_H_
#define GUI_QT_EXCEPTION_REPORT_H_

#include <QString>

class QWidget;

namespace zelwindow {

// The application title: the executable's file name without its folder, cut
// at its first full stop, every character after the first in lower case
// ("C:\bin\ZELNetworkTest.exe" gives "Zelnetworktest").
QString ApplicationTitle(const QString& executable_path);

// The box's text: the message, with a full stop added when its last
// character's code is higher than that of the full stop.
QString ReportText(const QString& message);

// Shows the error box (error icon, OK) modal to parent, titled with the
// running executable's ApplicationTitle, and returns after OK.
void ShowExceptionReport(QWidget* parent, const QString& message);

}  // namespace zelwindow

#endif  // GUI_QT_EXCEPTION_REPORT_H_
