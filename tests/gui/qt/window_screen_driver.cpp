// The real window on a real display, driven for the screen tests
// (tests/gui/common/window_screen_test.sh): clicks into the path field and
// types FOLDER, prints where the insides of the log view and the path
// field are on the screen ("log X Y W H", "path X Y W H"), then clicks
// "&Test limit" and, when the run has ended, prints "done" and the log's
// line count.
//   window_screen_driver FOLDER
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "gui/qt/uMain.h"
#include "netwrite/file_api.h"

namespace {

void PrintPlace(const char* name, const QWidget* widget) {
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  std::printf("%s %d %d %d %d\n", name, origin.x(), origin.y(), widget->width(),
              widget->height());
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_screen_driver FOLDER\n");
    return 2;
  }
  netwrite::UseUserCharacterSet();
  TfrmMain form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  auto* path = form.findChild<QLineEdit*>("edtNetworkPath");
  auto* log = form.findChild<QPlainTextEdit*>("mmLog");
  QTest::mouseClick(path, Qt::LeftButton);
  path->selectAll();
  QTest::keyClicks(path, QString::fromLocal8Bit(argv[1]));
  QTest::qWait(200);  // the typed text painted
  PrintPlace("log", log->viewport());
  PrintPlace("path", path);
  std::fflush(stdout);
  // Returns when the run has ended.
  QTest::mouseClick(form.findChild<QPushButton*>("TntButton3"), Qt::LeftButton);
  std::printf("done %d\n", log->document()->blockCount() - 1);
  return 0;
}
