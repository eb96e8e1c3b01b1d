// Takes docs/window.png: the real window after a write test on a temporary
// folder, captured from the X server it runs on (Xvfb, see
// make_screenshot.sh) with ImageMagick's import.
//   window_screenshot OUTPUT.png
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "netwrite/file_api.h"
#include "window/uMain.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_screenshot OUTPUT.png\n");
    return 2;
  }
  netwrite::UseUserCharacterSet();
  // In the system's temporary folder: on a disk file system the unbuffered
  // file's large blocks are refused, so the picture shows red lines too.
  const QTemporaryDir folder;
  if (!folder.isValid()) return 1;

  TfrmMain frmMain;
  frmMain.show();
  if (!QTest::qWaitForWindowExposed(&frmMain)) return 1;
  auto* path = frmMain.findChild<QLineEdit*>("edtNetworkPath");
  path->setFocus();
  path->selectAll();
  QTest::keyClicks(path, folder.path());
  QTest::mouseClick(frmMain.findChild<QPushButton*>("TntButton1"),
                    Qt::LeftButton);
  QTest::qWait(500);  // the last paint after the run

  return QProcess::execute(
      "/usr/bin/import",
      {"-window", QString::number(frmMain.winId()), QString(argv[1])});
}
