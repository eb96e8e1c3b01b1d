// The program entry: the one window, the event loop while it is open, and
// exit code 0 when it is closed. The program takes no command line of its
// own; QApplication reads only Qt's own options (-platform and the like).
#include <QApplication>

#include "gui/qt/uMain.h"
#include "netwrite/system/file_api.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // After QApplication, which sets the C locale that the 8-bit character
  // set is read from.
  netwrite::UseUserCharacterSet();
  TfrmMain frmMain;
  frmMain.show();
  application.exec();
  return 0;
}
