// Closing the window, by "&Close", its access key or the title bar, ends
// the event loop that the program entry runs, with nothing asked.
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "tests/gui/qt/data_rows.h"
#include "tests/gui/qt/window_fixture.h"
#include "tests/gui/qt/window_helpers.h"

namespace {

// Ends a loop that the close did not end, so that the failure shows as a
// wrong exit code rather than a hang.
constexpr int kLoopFailsafeMs = 5000;
constexpr int kFailsafeExitCode = 99;

}  // namespace

class WindowCloseTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void closingEndsTheLoop_data() {
    AddTextRows("how", {{"click on Close", "click"},
                        {"Alt+C", "alt"},
                        {"title bar or Alt+F4", "window"}});
  }
  void closingEndsTheLoop() {
    QFETCH(QString, how);
    // The log holds something: closing goes ahead regardless.
    window_->AddLog(u"a line of an earlier run", true, true);
    TfrmMain* window = window_.get();
    QTimer::singleShot(0, window, [window, how] {
      if (how == "click") {
        QTest::mouseClick(ControlNamed(window, "TntButton2"), Qt::LeftButton);
      } else if (how == "alt") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C,
                        Qt::AltModifier);
      } else {
        // What the title bar's close button and Alt+F4 ask of the window.
        window->windowHandle()->close();
      }
    });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    connect(&failsafe, &QTimer::timeout,
            [] { QApplication::exit(kFailsafeExitCode); });
    failsafe.start(kLoopFailsafeMs);

    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window_->isVisible());
  }
};

QTEST_MAIN(WindowCloseTest)
#include "window_close_test.moc"
