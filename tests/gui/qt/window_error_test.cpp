// The busy cursor of the write test, and the error box that reports an
// exception that ended a run, after which the window works on.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/qt/exception_report.h"
#include "tests/gui/common/rule_cases.h"
#include "tests/gui/qt/data_rows.h"
#include "tests/gui/qt/window_fixture.h"
#include "tests/gui/qt/window_helpers.h"

namespace {

// What the error box showed while it was open.
struct SeenBox {
  bool shown = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  bool cursor_overridden = true;
};

// Answers the modal error box with OK as soon as it shows, noting what it
// showed. Polls from a timer, the way a user would wait for the box.
class BoxAnswerer : public QObject {
 public:
  explicit BoxAnswerer(SeenBox& seen) : seen_(seen) {
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::AnswerIfShown);
    timer_.start(10);
  }

 private:
  void AnswerIfShown() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    timer_.stop();
    seen_ = {true,
             box->windowTitle(),
             box->text(),
             box->icon(),
             box->standardButtons(),
             QApplication::overrideCursor() != nullptr};
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  }

  SeenBox& seen_;
  QTimer timer_;
};

}  // namespace

class WindowErrorTest : public WindowFixture {
  Q_OBJECT

 protected:
  void PrepareFiles(FakeFileApi& files) override {
    files.creation_fails = false;
    files.largest_write = 2048;  // keeps a limit test short
  }

 private slots:
  void busyCursorDuringWriteTestOnly_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("busy");
    QTest::newRow("Start test") << "TntButton1" << true;
    QTest::newRow("Test limit") << "TntButton3" << false;
  }
  void busyCursorDuringWriteTestOnly() {
    QFETCH(QString, button);
    QFETCH(bool, busy);
    QList<int> seen_shapes;  // -1: no override cursor
    files_->during_write = [&seen_shapes] {
      const QCursor* cursor = QApplication::overrideCursor();
      seen_shapes.append(cursor == nullptr ? -1 : int(cursor->shape()));
    };

    QTest::mouseClick(ControlNamed(window_.get(), button.toLatin1().data()),
                      Qt::LeftButton);

    QVERIFY(!seen_shapes.isEmpty());
    const int expected = busy ? int(Qt::WaitCursor) : -1;
    QCOMPARE(seen_shapes, QList<int>(seen_shapes.size(), expected));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
  }

  void exceptionEndsRunInErrorBox_data() {
    AddTextRows("button",
                {{"Start test", "TntButton1"}, {"Test limit", "TntButton3"}});
  }
  void exceptionEndsRunInErrorBox() {
    QFETCH(QString, button);
    QWidget* clicked = ControlNamed(window_.get(), button.toLatin1().data());
    files_->allocation_fails = true;
    SeenBox seen;
    BoxAnswerer answerer(seen);

    QTest::mouseClick(clicked, Qt::LeftButton);

    QVERIFY(seen.shown);
    // The title is the test program's own file name, as the program's is.
    QCOMPARE(seen.title, QString("window_error_test"));
    QCOMPARE(seen.text, QString("std::bad_alloc."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!seen.cursor_overridden);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The run ended at its first block; its lines so far stay.
    const QStringList lines_so_far = {
        "", "Creating buffered test file on network drive", "    File created.",
        ""};
    QCOMPARE(LogLines(LogView(window_.get())), lines_so_far);

    // The window works on: the next click runs a whole test below.
    files_->allocation_fails = false;
    QTest::mouseClick(clicked, Qt::LeftButton);
    const QStringList lines = LogLines(LogView(window_.get()));
    QCOMPARE(lines.mid(0, 3), lines_so_far.mid(0, 3));
    QCOMPARE(lines.count("Creating non-buffered test file on network drive"),
             1);
  }

  // The Qt forms of the rules, on the rules' own cases.
  void applicationTitle_data() { AddRuleRows(rule_cases::kApplicationTitles); }
  void applicationTitle() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(zelwindow::ApplicationTitle(in), out);
  }

  void reportText_data() { AddRuleRows(rule_cases::kReportTexts); }
  void reportText() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(zelwindow::ReportText(in), out);
  }
};

QTEST_MAIN(WindowErrorTest)
#include "window_error_test.moc"
