// The real window on a real display, driven as a user drives it, for the
// screen tests (tests/gui/common/window_screen_test.sh) and the README's
// picture (tools/make_screenshot.sh). Clicks into the path field and types
// FOLDER, then:
//   window_screen_driver limit FOLDER
//     prints where the insides of the log view and the path field are on
//     the screen ("log X Y W H", "path X Y W H"), clicks "&Test limit" and,
//     when the run has ended, prints "done" and the log's line count.
//   window_screen_driver write FOLDER
//     clicks "&Start test", and when the run has ended and is painted
//     prints where the window is ("window X Y W H"); ends at a line on
//     standard input.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "gui/qt/uMain.h"
#include "netwrite/system/file_api.h"

namespace {

void PrintPlace(const char* name, const QWidget* widget) {
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  std::printf("%s %d %d %d %d\n", name, origin.x(), origin.y(), widget->width(),
              widget->height());
  std::fflush(stdout);
}

void Click(TfrmMain& form, const char* button) {
  QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
}

int LimitTest(TfrmMain& form) {
  const auto* log = form.findChild<QPlainTextEdit*>("mmLog");
  PrintPlace("log", log->viewport());
  PrintPlace("path", form.findChild<QLineEdit*>("edtNetworkPath"));
  Click(form, "TntButton3");  // returns when the run has ended
  std::printf("done %d\n", log->document()->blockCount() - 1);
  return 0;
}

int WriteTest(TfrmMain& form) {
  Click(form, "TntButton1");  // returns when the run has ended
  QTest::qWait(500);          // the last paint
  PrintPlace("window", &form);
  std::string line;
  std::getline(std::cin, line);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const bool limit = argc == 3 && std::strcmp(argv[1], "limit") == 0;
  const bool write = argc == 3 && std::strcmp(argv[1], "write") == 0;
  if (!limit && !write) {
    std::fprintf(stderr, "usage: window_screen_driver limit|write FOLDER\n");
    return 2;
  }
  netwrite::UseUserCharacterSet();
  TfrmMain form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  auto* path = form.findChild<QLineEdit*>("edtNetworkPath");
  QTest::mouseClick(path, Qt::LeftButton);
  path->selectAll();
  QTest::keyClicks(path, QString::fromLocal8Bit(argv[2]));
  QTest::qWait(200);  // the typed text painted
  return limit ? LimitTest(form) : WriteTest(form);
}
