// The keyboard: the tab cycle, access keys, Space and Enter, and the keys
// that must click nothing. Creations fail in the fake file layer, so a
// click runs a short test that touches no file.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/gui/qt/window_fixture.h"
#include "tests/gui/qt/window_helpers.h"

namespace {

const QStringList kButtons = {"TntButton1", "TntButton2", "TntButton3"};

// Longer than the ~100 ms after which an access key's animated click lands.
constexpr int kClickSettleMs = 300;

}  // namespace

class WindowKeyboardTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void tabCycles_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("Tab") << int(Qt::Key_Tab)
                         << QStringList{"edtNetworkPath", "TntButton2", "mmLog",
                                        "TntButton3", "TntButton1"};
    QTest::newRow("Shift+Tab")
        << int(Qt::Key_Backtab)
        << QStringList{"TntButton3", "mmLog", "TntButton2", "edtNetworkPath",
                       "TntButton1"};
  }
  void tabCycles() {
    QFETCH(int, key);
    QFETCH(QStringList, order);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("TntButton1"));
    for (const QString& next : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
      QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
  }

  void keysClickButtons_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("clicked");  // empty: no button
    const int alt = Qt::AltModifier;
    const int none = Qt::NoModifier;
    QTest::newRow("Alt+S in the path field")
        << "edtNetworkPath" << int(Qt::Key_S) << alt << "TntButton1";
    QTest::newRow("Alt+T in the log view")
        << "mmLog" << int(Qt::Key_T) << alt << "TntButton3";
    QTest::newRow("Alt+C on Start test")
        << "TntButton1" << int(Qt::Key_C) << alt << "TntButton2";
    QTest::newRow("S on Test limit")
        << "TntButton3" << int(Qt::Key_S) << none << "TntButton1";
    QTest::newRow("T on Start test")
        << "TntButton1" << int(Qt::Key_T) << none << "TntButton3";
    QTest::newRow("C on Test limit")
        << "TntButton3" << int(Qt::Key_C) << none << "TntButton2";
    QTest::newRow("Space on Start test")
        << "TntButton1" << int(Qt::Key_Space) << none << "TntButton1";
    QTest::newRow("Space on Close")
        << "TntButton2" << int(Qt::Key_Space) << none << "TntButton2";
    QTest::newRow("Enter on Test limit")
        << "TntButton3" << int(Qt::Key_Return) << none << "TntButton3";
    QTest::newRow("keypad Enter on Start test")
        << "TntButton1" << int(Qt::Key_Enter) << none << "TntButton1";
    QTest::newRow("Enter in the path field")
        << "edtNetworkPath" << int(Qt::Key_Return) << none << "";
    QTest::newRow("Enter in the log view")
        << "mmLog" << int(Qt::Key_Return) << none << "";
    QTest::newRow("Esc on Start test")
        << "TntButton1" << int(Qt::Key_Escape) << none << "";
    QTest::newRow("Esc in the path field")
        << "edtNetworkPath" << int(Qt::Key_Escape) << none << "";
    QTest::newRow("S in the path field")
        << "edtNetworkPath" << int(Qt::Key_S) << none << "";
    QTest::newRow("T in the log view")
        << "mmLog" << int(Qt::Key_T) << none << "";
    QTest::newRow("X, no access key, on Start test")
        << "TntButton1" << int(Qt::Key_X) << none << "";
  }
  void keysClickButtons() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, clicked);
    QWidget* target = ControlNamed(window_.get(), focus.toLatin1().constData());
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (const QString& name : kButtons) {
      spies.append(std::make_shared<QSignalSpy>(
          ControlNamed<QPushButton>(window_.get(), name.toLatin1().constData()),
          &QPushButton::clicked));
    }

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::qWait(kClickSettleMs);

    for (int i = 0; i < kButtons.size(); ++i) {
      QCOMPARE(spies[i]->count(), kButtons[i] == clicked ? 1 : 0);
    }
  }

  void lettersAreTypedInTextFields() {
    auto* path = ControlNamed<QLineEdit>(window_.get(), "edtNetworkPath");
    QPlainTextEdit* log = LogView(window_.get());
    path->setFocus(Qt::TabFocusReason);
    path->end(false);
    QTest::keyClicks(path, "stc");
    log->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(log, "tcs");
    QCOMPARE(path->text(), QString("\\\\stc"));
    QCOMPARE(log->toPlainText(), QString("tcs"));
  }

  void clickRunsItsTest() {
    // The click handlers are bound by name in the stored layout: Enter on
    // "Start test" runs the write test, whose first file's turn opens with
    // a blank line and the buffered creation line.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(LogLines(LogView(window_.get())).mid(0, 2),
             (QStringList{"", "Creating buffered test file on network drive"}));
  }
};

QTEST_MAIN(WindowKeyboardTest)
#include "window_keyboard_test.moc"
