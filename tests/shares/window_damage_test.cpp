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
#include "tests/shares/expected_log.h"
#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"

namespace shares {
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

class WindowOnDamagingFsTest : public testing::TestWithParam<WindowCase> {
 protected:
  void SetUp() override {
    const std::string missing = LocalPrerequisite();
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(scratch_.problem(), "");
    mount_ = std::make_unique<DamagingMount>(GetParam().mode,
                                             scratch_.path() + "/backing",
                                             scratch_.path() + "/mnt");
    if (!mount_->problem().empty()) GTEST_SKIP() << mount_->problem();
    EnsureApplication();
  }
  void TearDown() override { mount_.reset(); }

  Scratch scratch_;
  std::unique_ptr<DamagingMount> mount_;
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
