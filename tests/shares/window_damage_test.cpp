// The Qt window's two tests on the fault-injecting file system, through the
// system's own file layer, offscreen: the log the window shows, line by
// line with its indent and colour, against the log zelnettest is expected
// to print for the same folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>

#include "gui/qt/uMain.h"
#include "tests/gui/qt/window_helpers.h"
#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"
#include "tests/support/expected_log.h"

namespace shares {

using zel_test::ExpectedLog;
using zel_test::Log;
using zel_test::SameLog;
using zel_test::WholeLimitLog;
using zel_test::WholeWriteLog;

namespace {

const QColor kErrorColour(255, 0, 0);
constexpr char kIndent[] = "    ";

// One application for the whole program, created on first use.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "zel_shares_window_test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
}

// The window's log as log lines: an indented line starts with the indent,
// an error line is red.
Log ShownLog(const QPlainTextEdit* view) {
  Log log;
  for (QTextBlock block = view->document()->begin(); block.isValid();
       block = block.next()) {
    if (block.next().isValid() == false && block.text().isEmpty()) break;
    std::string text = block.text().toStdString();
    const bool indented = text.rfind(kIndent, 0) == 0;
    if (indented) text.erase(0, sizeof kIndent - 1);
    // An empty line takes the colour of the line before it, which shows
    // nothing.
    const bool red = !text.empty() && LineColour(block) == kErrorColour;
    log.push_back({text, indented, red});
  }
  return log;
}

struct WindowCase {
  const char* name;
  const char* mode;
  const char* button;  // TntButton1: Start test, TntButton3: Test limit
  std::function<ExpectedLog()> expected;
};
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

ExpectedLog CleanWriteLog() { return WholeWriteLog(); }
ExpectedLog CleanLimitLog() { return WholeLimitLog(); }

const WindowCase kWindowCases[] = {
    {"WriteClean", "clean", "TntButton1", CleanWriteLog},
    {"LimitClean", "clean", "TntButton3", CleanLimitLog},
    {"WriteCloseFails", "eio-close", "TntButton1",
     [] { return WholeWriteLog("Error 5: Input/output error"); }},
    {"LimitCloseFails", "eio-close", "TntButton3",
     [] { return WholeLimitLog("Error 5: Input/output error"); }},
};

class WindowOnDamagingFsTest : public DamagingMountTest<WindowCase> {
 protected:
  void SetUp() override {
    DamagingMountTest::SetUp();
    if (!IsSkipped() && !HasFatalFailure()) EnsureApplication();
  }
};

TEST_P(WindowOnDamagingFsTest, ShowsTheLogOfTheRun) {
  TfrmMain window;
  window.show();
  ControlNamed<QLineEdit>(&window, "edtNetworkPath")
      ->setText(QString::fromStdString(mount_->path()));

  ControlNamed<QPushButton>(&window, GetParam().button)->click();

  EXPECT_TRUE(
      SameLog(ShownLog(LogView(&window)), GetParam().expected().lines()));
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowOnDamagingFsTest,
                         testing::ValuesIn(kWindowCases), [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace shares
