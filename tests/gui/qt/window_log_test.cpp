// The log view: how AddLog shows a line, text the user typed, and real
// write tests against a temporary folder.
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include "tests/gui/qt/window_helpers.h"
#include "tests/support/expected_log.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

}  // namespace

class WindowLogTest : public QObject {
  Q_OBJECT

 private slots:
  void addLogShowsTheLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("indented");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<QColor>>("colours");  // of the non-empty lines
    QTest::newRow("ordinary line, black after a red one")
        << "Comparing file size" << false << false
        << QStringList{"Comparing file size"} << QList<QColor>{kBlack};
    QTest::newRow("indented error line")
        << "Error 2: Not found" << true << true
        << QStringList{"    Error 2: Not found"} << QList<QColor>{kRed};
    QTest::newRow("blank line")
        << "" << false << false << QStringList{""} << QList<QColor>{};
    QTest::newRow("empty indented line")
        << "" << true << false << QStringList{"    "} << QList<QColor>{kBlack};
    QTest::newRow("line break inside: two red lines, first indented")
        << "Error 5: first\nsecond" << true << true
        << QStringList{"    Error 5: first", "second"}
        << QList<QColor>{kRed, kRed};
    QTest::newRow("CR LF inside counts as one break")
        << "Error 5: first\r\nsecond" << true << true
        << QStringList{"    Error 5: first", "second"}
        << QList<QColor>{kRed, kRed};
  }
  void addLogShowsTheLine() {
    QFETCH(QString, text);
    QFETCH(bool, indented);
    QFETCH(bool, error);
    QFETCH(QStringList, lines);
    QFETCH(QList<QColor>, colours);
    FakeFileApi* files = nullptr;
    const std::unique_ptr<TfrmMain> window = MakeWindow(files);
    window->AddLog(u"Error 2: before", true, true);

    window->AddLog(text.toStdU16String(), indented, error);

    const QPlainTextEdit* log = LogView(window.get());
    QCOMPARE(LogLines(log),
             QStringList{"    Error 2: before"} + lines + QStringList{""});
    QCOMPARE(TextLineColours(log), QList<QColor>{kRed} + colours);
  }

  void typedTextStaysOnItsOwnLine() {
    FakeFileApi* files = nullptr;
    const std::unique_ptr<TfrmMain> window = MakeWindow(files);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QPlainTextEdit* log = LogView(window.get());
    window->AddLog(u"first", false, false);
    log->setFocus(Qt::TabFocusReason);
    log->moveCursor(QTextCursor::End);
    QTest::keyClicks(log, "a note");

    window->AddLog(u"second", true, true);

    QCOMPARE(LogLines(log), (QStringList{"first", "a note", "    second", ""}));
  }

  void realWriteTestsAppendTheirLines() {
    // tmpfs takes unaligned unbuffered writes, so every step goes through
    // for both files; on a disk file system the unbuffered blocks may be
    // refused, which the file layer's own tests cover.
    QTemporaryDir folder("/dev/shm/zel-window-XXXXXX");
    if (!folder.isValid() ||
        QStorageInfo(folder.path()).fileSystemType() != "tmpfs") {
      QSKIP("needs a writable tmpfs at /dev/shm");
    }
    const std::unique_ptr<TfrmMain> window = std::make_unique<TfrmMain>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ControlNamed<QLineEdit>(window.get(), "edtNetworkPath")
        ->setText(folder.path());
    QWidget* start = ControlNamed(window.get(), "TntButton1");

    QTest::mouseClick(start, Qt::LeftButton);
    QTest::mouseClick(start, Qt::LeftButton);

    const zel_test::Log run = zel_test::WholeWriteLog().lines();
    zel_test::Log two_runs = run;
    two_runs.insert(two_runs.end(), run.begin(), run.end());
    const QPlainTextEdit* log = LogView(window.get());
    QCOMPARE(LogLines(log), ShownLines(two_runs) + QStringList{""});
    QCOMPARE(TextLineColours(log), ShownColours(two_runs));
    QCOMPARE(QFileInfo(folder.filePath("zeltest0.txt")).size(),
             zel_test::kWriteTotal);
  }

  void sizeCheckOnItsOwnLogsToTheView() {
    FakeFileApi* files = nullptr;
    const std::unique_ptr<TfrmMain> window = MakeWindow(files);

    window->CheckFileSize("missing.txt", 1024);

    const QPlainTextEdit* log = LogView(window.get());
    QCOMPARE(LogLines(log),
             (QStringList{"", "Comparing file size",
                          "    Cannot open file \"C:\\work\\missing.txt\". The "
                          "system cannot find the file specified",
                          ""}));
    QCOMPARE(TextLineColours(log), (QList<QColor>{kBlack, kRed}));
  }

  // A close that fails (here the buffered file's, as when a write-behind
  // is refused) is a red error line right after the file's last block.
  void failedCloseIsARedLineWhereTheCloseHappens() {
    FakeFileApi* files = nullptr;
    const std::unique_ptr<TfrmMain> window = MakeWindow(files);
    files->creation_fails = false;
    files->check_buffers = false;
    files->on_close =
        [](const std::string& name) -> std::optional<netwrite::StepResult> {
      if (name.find("zeltest0") == std::string::npos) return std::nullopt;
      return netwrite::StepResult{false, 5};
    };
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ControlNamed<QLineEdit>(window.get(), "edtNetworkPath")->setText("d");

    QTest::mouseClick(ControlNamed(window.get(), "TntButton1"), Qt::LeftButton);

    const zel_test::Log expected = zel_test::ExpectedLog()
                                       .Created(0)
                                       .AllWriteBlocks()
                                       .CloseFailed("Error 5: Access is denied")
                                       .SizeConsistent()
                                       .Created(1)
                                       .AllWriteBlocks()
                                       .SizeConsistent()
                                       .lines();
    const QPlainTextEdit* log = LogView(window.get());
    QCOMPARE(LogLines(log), ShownLines(expected) + QStringList{""});
    QCOMPARE(TextLineColours(log), ShownColours(expected));
  }

  void longRunEndsWithTheNewestLineInView() {
    FakeFileApi* files = nullptr;
    const std::unique_ptr<TfrmMain> window = MakeWindow(files);
    files->creation_fails = false;
    files->largest_write = 64 * 512;  // 64 blocks, then a failure
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QTest::mouseClick(ControlNamed(window.get(), "TntButton3"), Qt::LeftButton);

    const QPlainTextEdit* log = LogView(window.get());
    QVERIFY(log->verticalScrollBar()->maximum() > 0);
    QCOMPARE(log->verticalScrollBar()->value(),
             log->verticalScrollBar()->maximum());
    QCOMPARE(LogLines(log).count("    Block written."), 2 * 64);
  }
};

QTEST_MAIN(WindowLogTest)
#include "window_log_test.moc"
