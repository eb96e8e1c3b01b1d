// UNC names typed into the window on Linux, through the real file layer:
// the rows of the table every front end shares. A folder on a mounted share
// gets its files; one that no mounted share serves says the network path
// was not found, in red, and writes nothing anywhere.
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "netwrite/system/file_api_posix.h"
#include "tests/gui/qt/window_helpers.h"
#include "tests/netwrite/unc_cases.h"

Q_DECLARE_METATYPE(unc_cases::UncCase)

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

QStringList ToQt(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list << QString::fromStdString(line);
  return list;
}

// The colours of an unserved run's text lines: per file, the creation line
// black, the two failure lines red, the size check's heading black and its
// failure red.
QList<QColor> UnservedColours() {
  const QList<QColor> file = {kBlack, kRed, kRed, kBlack, kRed};
  return file + file;
}

}  // namespace

class WindowUncTest : public QObject {
  Q_OBJECT

 private slots:
  void startTestOnUncName_data() {
    QTest::addColumn<unc_cases::UncCase>("row");
    for (const unc_cases::UncCase& row : unc_cases::kUncCases) {
      QTest::newRow(row.name) << row;
    }
  }
  void startTestOnUncName() {
    QFETCH(unc_cases::UncCase, row);
    const unc_cases::ScratchShare scratch;
    QVERIFY(scratch.ok());
    const bool root_had_file = std::filesystem::exists("/zeltest0.txt");
    const auto window = std::make_unique<TfrmMain>(
        std::make_unique<netwrite::PosixFileApi>(scratch.mount_table()));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ControlNamed<QLineEdit>(window.get(), "edtNetworkPath")
        ->setText(row.folder);

    QTest::mouseClick(ControlNamed(window.get(), "TntButton1"), Qt::LeftButton);

    const QStringList lines = LogLines(LogView(window.get()));
    std::vector<std::string> files = scratch.TestFiles();
    std::sort(files.begin(), files.end());
    QCOMPARE(std::filesystem::exists("/zeltest0.txt"), root_had_file);
    if (row.served) {
      QCOMPARE(lines.value(2), QString("    File created."));
      QCOMPARE(lines.count("    File created."), 2);
      QCOMPARE(files, scratch.ServedFiles(row));
      return;
    }
    QCOMPARE(lines, ToQt(unc_cases::UnservedWriteLog(row)) + QStringList{""});
    QCOMPARE(TextLineColours(LogView(window.get())), UnservedColours());
    QCOMPARE(files, std::vector<std::string>());
  }
};

QTEST_MAIN(WindowUncTest)
#include "window_unc_test.moc"
