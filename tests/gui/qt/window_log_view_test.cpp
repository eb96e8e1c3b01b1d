// What the user does with the log view while and after a run: reads long
// lines wrapped, scrolls, selects and copies, types; and what a long run
// leaves behind for the event loop.
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <chrono>
#include <thread>

#include "tests/gui/qt/window_fixture.h"
#include "tests/gui/qt/window_helpers.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

// A system text far wider than the view at any size used here.
const QString kLongText =
    "Error 1453: Insufficient quota to complete the requested service, the "
    "share refused the write because the folder's owner has used up the "
    "space that the administrator set aside for this folder";

// Counts the events that reach the log view or one of its parts (viewport,
// scroll bars) while it is installed.
class LogViewEvents : public QObject {
 public:
  explicit LogViewEvents(QWidget* log) : log_(log) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~LogViewEvents() override {
    QCoreApplication::instance()->removeEventFilter(this);
  }
  int count(QEvent::Type type) const { return counts_.value(type); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    for (QObject* o = watched; o != nullptr; o = o->parent()) {
      if (o == log_) {
        ++counts_[event->type()];
        break;
      }
    }
    return false;
  }

 private:
  QWidget* log_;
  QHash<QEvent::Type, int> counts_;
};

// A limit run on the fake file layer that writes `blocks` blocks in full
// before one fails: 2 lines a block, a few more per file.
void RunLimitTest(TfrmMain* window, FakeFileApi* files, int blocks) {
  files->creation_fails = false;
  files->largest_write = blocks * 512;
  QTest::mouseClick(ControlNamed(window, "TntButton3"), Qt::LeftButton);
}

}  // namespace

class WindowLogViewTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void longLineWrapsAtTheViewsWidth_data() {
    QTest::addColumn<int>("extra_width");
    QTest::newRow("as designed") << 0;
    QTest::newRow("200 px wider") << 200;
  }
  void longLineWrapsAtTheViewsWidth() {
    QFETCH(int, extra_width);
    window_->resize(window_->width() + extra_width, window_->height());
    QPlainTextEdit* log = LogView(window_.get());

    window_->AddLog(kLongText.toStdU16String(), true, true);

    // One log line, one line of the log's text, shown on several rows,
    // none wider than the view; no horizontal scrolling.
    QCOMPARE(LogLines(log), (QStringList{"    " + kLongText, ""}));
    const QTextBlock line = log->document()->firstBlock();
    log->document()->documentLayout()->blockBoundingRect(line);
    const QTextLayout* rows = line.layout();
    QVERIFY2(rows->lineCount() >= 2,
             qPrintable(QString::number(rows->lineCount())));
    for (int i = 0; i < rows->lineCount(); ++i) {
      QVERIFY(rows->lineAt(i).naturalTextWidth() <= log->viewport()->width());
    }
    QVERIFY(!log->horizontalScrollBar()->isVisible());
    QCOMPARE(TextLineColours(log), QList<QColor>{kRed});
  }

  void scrollBarShowsOnlyWhenNeeded_data() {
    QTest::addColumn<int>("blocks");  // 0: both creations fail
    QTest::addColumn<bool>("shown");
    QTest::newRow("the eight lines of two failed creations fit") << 0 << false;
    QTest::newRow("a long run does not") << 64 << true;
  }
  void scrollBarShowsOnlyWhenNeeded() {
    QFETCH(int, blocks);
    QFETCH(bool, shown);
    QScrollBar* scroll_bar = LogView(window_.get())->verticalScrollBar();

    if (blocks == 0) {
      QTest::mouseClick(ControlNamed(window_.get(), "TntButton3"),
                        Qt::LeftButton);
      QCOMPARE(LogLines(LogView(window_.get())).size(), 8 + 1);
    } else {
      RunLimitTest(window_.get(), files_, blocks);
    }

    // The scroll area shows or hides its bar once the event loop turns
    // again, after the run.
    QTRY_COMPARE(scroll_bar->isVisible(), shown);
    QCoreApplication::processEvents();
    QCOMPARE(scroll_bar->isVisible(), shown);
    QCOMPARE(scroll_bar->value(), scroll_bar->maximum());
  }

  void runLeavesNoWorkPerLineForTheEventLoop() {
    // The run holds the event loop: whatever the view queued for it on each
    // line would wait in memory until the run ends, and then be done line
    // by line.
    QPlainTextEdit* log = LogView(window_.get());
    constexpr int kBlocks = 500;
    const LogViewEvents events(log);

    RunLimitTest(window_.get(), files_, kBlocks);
    const int lines = LogLines(log).size() - 1;
    QCoreApplication::processEvents();

    QVERIFY(lines > 2 * kBlocks);
    const int queued_calls = events.count(QEvent::MetaCall);
    QVERIFY2(queued_calls < 10, qPrintable(QString::number(queued_calls)));
  }

  void eachLineIsInTheViewWhenItsStepRuns() {
    // No line waits for a later one: while a block is written, the line
    // that announced it is already the view's last line.
    const QPlainTextEdit* log = LogView(window_.get());
    QStringList last_lines;
    files_->during_write = [&] {
      last_lines << LogLines(log).at(LogLines(log).size() - 2);
    };

    RunLimitTest(window_.get(), files_, 2);

    const QString announce = "    Writing block (%1)";
    QCOMPARE(last_lines, (QStringList{announce.arg(512), announce.arg(1024),
                                      announce.arg(1536), announce.arg(512),
                                      announce.arg(1024), announce.arg(1536)}));
  }

  void viewFollowsTheRunWhileItRuns() {
    // What the screen shows during a run: once a repaint is due, the view
    // is scrolled to its newest lines, not left at the run's first page.
    QScrollBar* scroll_bar = LogView(window_.get())->verticalScrollBar();
    int writes = 0;
    int maximum = -1;
    int value = -1;
    bool bar_shown = false;
    files_->during_write = [&] {
      ++writes;
      if (writes == 40) {
        // Longer than the repaint interval: the next line repaints.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
      } else if (writes == 41) {
        maximum = scroll_bar->maximum();
        value = scroll_bar->value();
        bar_shown = scroll_bar->isVisible();
      }
    };

    RunLimitTest(window_.get(), files_, 64);

    QVERIFY2(maximum > 0, qPrintable(QString::number(maximum)));
    QCOMPARE(value, maximum);
    QVERIFY(bar_shown);
  }

  void runEndsWithTheCaretAfterItsLastLine() {
    QPlainTextEdit* log = LogView(window_.get());
    window_->AddLog(u"first", false, false);
    log->moveCursor(QTextCursor::Start);

    RunLimitTest(window_.get(), files_, 4);

    QVERIFY(log->textCursor().atEnd());
    QVERIFY(!log->textCursor().hasSelection());
  }

  void selectAllAndCopyTakesTheLinesAsShown() {
    QPlainTextEdit* log = LogView(window_.get());
    window_->AddLog(u"Comparing file size", false, false);
    window_->AddLog(u"Error 5: Access is denied", true, true);
    log->setFocus(Qt::TabFocusReason);

    QTest::keyClick(log, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("Comparing file size\n    Error 5: Access is denied\n"));
  }

  void newLinesGoToTheEndWhereverTheUserTyped_data() {
    QTest::addColumn<int>("caret");  // where the user types, in the text
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("at the start")
        << 0 << QStringList{"a notefirst", "    second", ""};
    QTest::newRow("inside the first line")
        << 2 << QStringList{"fia noterst", "    second", ""};
    QTest::newRow("on the empty last line")
        << 6 << QStringList{"first", "a note", "    second", ""};
  }
  void newLinesGoToTheEndWhereverTheUserTyped() {
    QFETCH(int, caret);
    QFETCH(QStringList, lines);
    QPlainTextEdit* log = LogView(window_.get());
    window_->AddLog(u"first", false, false);
    log->setFocus(Qt::TabFocusReason);
    QTextCursor cursor = log->textCursor();
    cursor.setPosition(caret);
    log->setTextCursor(cursor);
    QTest::keyClicks(log, "a note");

    window_->AddLog(u"second", true, true);

    QCOMPARE(LogLines(log), lines);
    QCOMPARE(LineColour(log->document()->lastBlock().previous()), kRed);
  }
};

QTEST_MAIN(WindowLogViewTest)
#include "window_log_view_test.moc"
