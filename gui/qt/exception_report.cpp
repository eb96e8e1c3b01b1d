#include "gui/qt/exception_report.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "gui/common/report_rules.h"

namespace zelwindow {

namespace {

std::u16string QtLowerCase(std::u16string_view text) {
  return QString::fromUtf16(text.data(), text.size())
      .toLower()
      .toStdU16String();
}

}  // namespace

QString ApplicationTitle(const QString& executable_path) {
  return QString::fromStdU16String(zelwindow::ApplicationTitle(
      executable_path.toStdU16String(), QtLowerCase));
}

QString ReportText(const QString& message) {
  return QString::fromStdU16String(
      zelwindow::ReportText(message.toStdU16String()));
}

void ShowExceptionReport(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical,
                  ApplicationTitle(QCoreApplication::applicationFilePath()),
                  ReportText(message), QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace zelwindow
