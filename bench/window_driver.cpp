// window_driver: one test run in the real window, shown on the offscreen
// platform, so that the log view's real cost (appending, colours, layout and
// the live repaints) is part of the time measured.
//   window_driver write|limit FOLDER
// It types FOLDER into the path field, clicks the test's button by object
// name and ends when the click handler returns (the tests run inside it).
// Prints on stderr the handler's own duration and CPU time (user and
// system), the log's size, and the resident memory before the click and at
// its peak.
// Exit status: 0 when the run ended normally, 1 when an error box came up,
// 2 usage.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "bench/bench_application.h"
#include "gui/qt/uMain.h"

namespace {

constexpr int kExitRan = 0;
constexpr int kExitErrorBox = 1;
constexpr int kExitUsage = 2;

template <typename Control>
Control* ControlNamed(const QWidget& window, const char* name) {
  return window.findChild<Control*>(QLatin1String(name));
}

// The error box is modal and would wait for a click forever: the first time
// an event loop runs during the click (only the box runs one), close it.
void DismissErrorBoxes(bool& error_box_shown) {
  QTimer::singleShot(0, [&error_box_shown] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      error_box_shown = true;
      box->close();
    }
  });
}

// The resident set now, from /proc/self/statm (in pages).
long ResidentKib() {
  long size_pages = 0;
  long resident_pages = 0;
  std::ifstream("/proc/self/statm") >> size_pages >> resident_pages;
  return resident_pages * (::sysconf(_SC_PAGESIZE) / 1024);
}

// User and system time of the process so far.
double CpuSeconds() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakResidentKib() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char* argv[]) {
  BenchApplication application(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() != 3 || (args[1] != "write" && args[1] != "limit")) {
    std::fputs("Usage: window_driver write|limit FOLDER\n", stderr);
    return kExitUsage;
  }
  const char* button_name = args[1] == "write" ? "TntButton1" : "TntButton3";

  TfrmMain window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::fputs("window_driver: the window was never exposed\n", stderr);
  }
  ControlNamed<QLineEdit>(window, "edtNetworkPath")->setText(args[2]);

  const long resident_before = ResidentKib();
  bool error_box_shown = false;
  DismissErrorBoxes(error_box_shown);
  const double cpu_before = CpuSeconds();
  QElapsedTimer click_time;
  click_time.start();
  ControlNamed<QPushButton>(window, button_name)->click();
  const double seconds = static_cast<double>(click_time.nsecsElapsed()) / 1e9;
  const double cpu_seconds = CpuSeconds() - cpu_before;

  const QPlainTextEdit* log = ControlNamed<QPlainTextEdit>(window, "mmLog");
  std::fprintf(stderr,
               "click_seconds %.6f click_cpu_seconds %.6f log_lines %d "
               "log_chars %d rss_before_kib %ld peak_rss_kib %ld\n",
               seconds, cpu_seconds, log->document()->blockCount() - 1,
               log->document()->characterCount(), resident_before,
               PeakResidentKib());
  return error_box_shown ? kExitErrorBox : kExitRan;
}
