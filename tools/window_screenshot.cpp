// Takes docs/window.png: the real window after a write test on FOLDER, typed
// into the path field as a user would, captured from the X server it runs on
// (Xvfb, see make_screenshot.sh) with ImageMagick's import.
//   window_screenshot FOLDER OUTPUT.png
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "gui/qt/uMain.h"
#include "netwrite/file_api.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_screenshot FOLDER OUTPUT.png\n");
    return 2;
  }
  netwrite::UseUserCharacterSet();
  const QString folder = QString::fromLocal8Bit(argv[1]);

  TfrmMain frmMain;
  frmMain.show();
  if (!QTest::qWaitForWindowExposed(&frmMain)) return 1;
  auto* path = frmMain.findChild<QLineEdit*>("edtNetworkPath");
  path->setFocus();
  path->selectAll();
  QTest::keyClicks(path, folder);
  QTest::mouseClick(frmMain.findChild<QPushButton*>("TntButton1"),
                    Qt::LeftButton);
  QTest::qWait(500);  // the last paint after the run

  return QProcess::execute("/usr/bin/import",
                           {"-window", QString::number(frmMain.winId()),
                            QString::fromLocal8Bit(argv[2])});
}
