// The log view: how AddLog shows a line, text the user typed, and real
// write tests against a temporary folder.
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include "netwrite/write_run.h"
#include "tests/window/window_helpers.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

// The lines of one test file's turn of a write test whose every step went
// through.
QStringList FileTurnLines(const QString& creation_line) {
  QStringList lines = {"", creation_line, "    File created."};
  for (const std::int32_t n : netwrite::kWriteBlockSizes) {
    lines << QString("    Writing block (%1)").arg(n) << "    Block written.";
  }
  lines << ""
        << "Comparing file size"
        << "    File size is consistent.";
  return lines;
}

QStringList CleanWriteRunLines() {
  return FileTurnLines("Creating buffered test file on network drive") +
         FileTurnLines("Creating non-buffered test file on network drive");
}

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

    const QPlainTextEdit* log = LogView(window.get());
    const QStringList run = CleanWriteRunLines();
    QCOMPARE(LogLines(log), run + run + QStringList{""});
    const auto text_lines = 2 * (run.size() - run.count(QString()));
    QCOMPARE(TextLineColours(log), QList<QColor>(text_lines, kBlack));
    QCOMPARE(QFileInfo(folder.filePath("zeltest0.txt")).size(),
             1024 + 1048576 + 2097152 + 3145728 + 4194304);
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

    QStringList first =
        FileTurnLines("Creating buffered test file on network drive");
    const qsizetype error_at = first.size() - 3;  // before the size check
    first.insert(error_at, "    Error 5: Access is denied");
    const QStringList second =
        FileTurnLines("Creating non-buffered test file on network drive");
    const QPlainTextEdit* log = LogView(window.get());
    QCOMPARE(LogLines(log), first + second + QStringList{""});
    QList<QColor> colours(2 * (second.size() - second.count(QString())),
                          kBlack);
    colours.insert(error_at - 1, kRed);  // the first blank line has none
    QCOMPARE(TextLineColours(log), colours);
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
