// The window as it opens and as it follows resizing, offscreen.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "gui/qt/form_layout.h"
#include "tests/gui/common/rule_cases.h"
#include "tests/gui/qt/data_rows.h"
#include "tests/gui/qt/window_fixture.h"
#include "tests/gui/qt/window_helpers.h"

namespace {

// The design client area.
constexpr int kWidth = 361;
constexpr int kHeight = 334;

// Where each control belongs in a client area of w x h: the layout table of
// the window, written out per control rather than derived from anchors.
QRect ExpectedRect(const QString& name, int w, int h) {
  if (name == "TntLabel2") return {16, 40, w - 53, 26};
  if (name == "TntButton1") return {16, 80, 75, 25};
  if (name == "edtNetworkPath") return {96, 12, w - 112, 21};
  if (name == "TntButton2") return {w - 89, h - 34, 75, 25};
  if (name == "mmLog") return {16, 112, w - 32, h - 157};
  if (name == "TntButton3") return {104, 80, 75, 25};
  return {};
}

const char* const kControlNames[] = {"TntLabel2",      "TntButton1",
                                     "edtNetworkPath", "TntButton2",
                                     "mmLog",          "TntButton3"};

}  // namespace

class WindowLayoutTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void opensWithStoredSettings() {
    QCOMPARE(window_->windowTitle(), QString("ZEL network test"));
    QCOMPARE(window_->pos(), QPoint(66, 116));
    QCOMPARE(window_->size(), QSize(kWidth, kHeight));
    QCOMPARE(window_->font().family(), QString("MS Sans Serif"));
    QCOMPARE(window_->font().pointSize(), 8);
    QVERIFY(window_->windowIcon().availableSizes().contains(QSize(32, 32)));
  }

  void opensWithPathLogAndFocus() {
    QCOMPARE(ControlNamed<QLineEdit>(window_.get(), "edtNetworkPath")->text(),
             QString("\\\\"));
    QVERIFY(LogView(window_.get())->document()->isEmpty());
    QCOMPARE(QApplication::focusWidget(),
             ControlNamed(window_.get(), "TntButton1"));
  }

  void controlsHaveTheirTextsAndSettings() {
    const auto* label = ControlNamed<QLabel>(window_.get(), "TntLabel2");
    QCOMPARE(ControlNamed<QLabel>(window_.get(), "TntLabel1")->text(),
             QString("Network path"));
    QCOMPARE(label->text(),
             QString("This app creates 2 files on the network folder named "
                     "above.  File names are zeltest0.txt and zeltest1.txt."));
    QVERIFY(label->wordWrap());
    const QStringList captions = {"&Start test", "&Close", "&Test limit"};
    const QStringList buttons = {"TntButton1", "TntButton2", "TntButton3"};
    for (int i = 0; i < buttons.size(); ++i) {
      const auto* button = ControlNamed<QPushButton>(
          window_.get(), buttons[i].toLatin1().constData());
      QCOMPARE(button->text(), captions[i]);
      // Enter clicks the focused button and no other.
      QVERIFY(button->autoDefault());
      QCOMPARE(button->isDefault(), button->hasFocus());
    }
  }

  void logViewSettings() {
    const QPlainTextEdit* log = LogView(window_.get());
    QCOMPARE(log->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!log->isReadOnly());
    QVERIFY(!log->isUndoRedoEnabled());
    QVERIFY(log->tabChangesFocus());
    QCOMPARE(log->font(), window_->font());
  }

  void followsResizing_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("as designed") << kWidth << kHeight;
    QTest::newRow("100 px wider") << kWidth + 100 << kHeight;
    QTest::newRow("100 px taller") << kWidth << kHeight + 100;
    QTest::newRow("wider and taller") << kWidth + 100 << kHeight + 100;
    QTest::newRow("narrower") << kWidth - 120 << kHeight;
    QTest::newRow("back to the design") << kWidth << kHeight;
  }
  void followsResizing() {
    QFETCH(int, width);
    QFETCH(int, height);
    window_->resize(kWidth + 37, kHeight + 21);  // an earlier size
    window_->resize(width, height);
    QCOMPARE(window_->size(), QSize(width, height));
    for (const char* name : kControlNames) {
      const QWidget* control = ControlNamed(window_.get(), name);
      QVERIFY2(control != nullptr, name);
      QCOMPARE(control->geometry(), ExpectedRect(name, width, height));
    }
    // "Network path" is sized to its text, whatever the font; stored as
    // 64 x 13, the size in the font the layout was made with.
    const QLabel* label = ControlNamed<QLabel>(window_.get(), "TntLabel1");
    QCOMPARE(label->geometry(), QRect(QPoint(16, 16), label->sizeHint()));
  }

  // The Qt form of the rule, on the rule's own cases.
  void anchorsAreRead_data() { AddRuleRows(rule_cases::kAnchors); }
  void anchorsAreRead() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(QString::fromStdString(
                 zelwindow::AnchorNames(zelwindow::ParseAnchors(in))),
             out);
  }
};

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
