// The Qt application of the window benchmarks: on the offscreen platform
// unless QT_QPA_PLATFORM names another, so that they run without a display,
// and with the user's character set for file names, as the program sets it.
#ifndef BENCH_BENCH_APPLICATION_H_
#define BENCH_BENCH_APPLICATION_H_

#include <QApplication>

#include "netwrite/system/file_api.h"

class BenchApplication {
 public:
  BenchApplication(int& argc, char** argv) : application_(argc, argv) {
    netwrite::UseUserCharacterSet();
  }

 private:
  // Set before the application starts, which reads the platform's name.
  struct OffscreenUnlessNamed {
    OffscreenUnlessNamed() {
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
      }
    }
  };

  OffscreenUnlessNamed platform_;
  QApplication application_;
};

#endif  // BENCH_BENCH_APPLICATION_H_
