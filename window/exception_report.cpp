#include "window/exception_report.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace zelwindow {

QString ApplicationTitle(const QString& executable_path) {
  // Both separators, so that a Windows path reads the same on every system.
  const qsizetype folder_end = std::max(executable_path.lastIndexOf('/'),
                                        executable_path.lastIndexOf('\\'));
  QString name = executable_path.mid(folder_end + 1);
  name = name.left(name.indexOf('.'));  // left(-1) keeps the whole name
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

QString ReportText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') {
    return message + u'.';
  }
  return message;
}

void ShowExceptionReport(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical,
                  ApplicationTitle(QCoreApplication::applicationFilePath()),
                  ReportText(message), QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace zelwindow
