// addlog_bench: the cost of one log line in the real window's log view,
// shown on the offscreen platform, as the log grows to many lines.
//   addlog_bench [--hidden | --document] [LINES]   (default 100000 lines)
// Each AddLog call is timed on its own. Printed: the median and the mean
// per line over the first 10,000 lines (early) and over the last 10,000
// (late), their ratio, and the resident memory that each line adds. The
// mean includes the throttled repaints, the median shows the append itself.
// --hidden hides the window once shown, so that nothing is painted: under
// callgrind, whose slowness would otherwise multiply the time-throttled
// repaints, the count is then AddLog's own, text layout included.
// --document appends the same lines with the same cursor calls to a bare
// QTextDocument, with no view and no layout: how much of AddLog's growth
// with the log is the document's own.
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "bench/bench_application.h"
#include "bench/block_lines.h"
#include "gui/qt/uMain.h"
#include "netwrite/system/file_api.h"

namespace {

constexpr int kDefaultLines = 100000;
constexpr int kSpan = 10000;  // lines in the early and in the late sample

using Clock = std::chrono::steady_clock;

long ResidentKib() {
  long size_pages = 0;
  long resident_pages = 0;
  std::ifstream("/proc/self/statm") >> size_pages >> resident_pages;
  return resident_pages * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The lines of a limit test that goes through, as the log forms them: each
// block announced and then written, both lines indented; every 1000th block
// a failed one, red, with its error line, so that the colour changes as in
// a real log.
using LogLine = bench::RenderedLine;

std::vector<LogLine> LimitTestLines(int count) {
  const auto api = netwrite::MakeSystemFileApi();
  constexpr std::int32_t kNoSpace = 28;  // ENOSPC
  std::vector<LogLine> lines;
  lines.reserve(static_cast<std::size_t>(count) + 2);
  for (int i = 0; lines.size() < static_cast<std::size_t>(count); ++i) {
    const int n = 512 * (1 + i % 2048);
    for (LogLine& line :
         bench::BlockLines(*api, n, i % 1000 != 999, kNoSpace)) {
      lines.push_back(std::move(line));
    }
  }
  lines.resize(static_cast<std::size_t>(count));
  return lines;
}

// AddLog's document work alone: the line and its line break at the end, in
// one edit, in the colour of the line.
class BareDocument {
 public:
  BareDocument() {
    document_.setUndoRedoEnabled(false);
    line_format_.setForeground(QColor(0, 0, 0));
    error_format_.setForeground(QColor(255, 0, 0));
  }
  void Append(const LogLine& line) {
    QTextCursor cursor(document_.lastBlock());
    cursor.beginEditBlock();
    const QTextCharFormat& format = line.error ? error_format_ : line_format_;
    const QString text = QString::fromStdU16String(line.text);
    cursor.insertText(line.indented ? "    " + text : text, format);
    cursor.insertBlock(QTextBlockFormat(), format);
    cursor.endEditBlock();
  }

 private:
  QTextDocument document_;
  QTextCharFormat line_format_;
  QTextCharFormat error_format_;
};

struct Sample {
  double median_us;
  double mean_us;
};

Sample Summarise(std::vector<double> micros) {
  const double mean =
      std::accumulate(micros.begin(), micros.end(), 0.0) / micros.size();
  const auto middle = micros.begin() + micros.size() / 2;
  std::nth_element(micros.begin(), middle, micros.end());
  return {*middle, mean};
}

}  // namespace

int main(int argc, char* argv[]) {
  BenchApplication application(argc, argv);
  QStringList args = QApplication::arguments();
  const bool hidden = args.removeAll("--hidden") > 0;
  const bool bare_document = args.removeAll("--document") > 0;
  const int count = args.size() > 1 ? args[1].toInt() : kDefaultLines;
  if (count < 2 * kSpan) {
    std::fprintf(stderr, "addlog_bench: at least %d lines\n", 2 * kSpan);
    return 2;
  }

  TfrmMain window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::fputs("addlog_bench: the window was never exposed\n", stderr);
    return 1;
  }
  // Hidden after its first showing, the log view keeps its size and so lays
  // out every line as shown, but paints nothing.
  if (hidden || bare_document) window.hide();
  BareDocument document;
  const std::function<void(const LogLine&)> append =
      bare_document
          ? std::function<void(const LogLine&)>(
                [&document](const LogLine& line) { document.Append(line); })
          : [&window](const LogLine& line) {
              window.AddLog(line.text, line.indented, line.error);
            };
  const std::vector<LogLine> lines = LimitTestLines(count);
  std::vector<double> micros(static_cast<std::size_t>(count));

  const long resident_before = ResidentKib();
  long resident_early = 0;
  for (int i = 0; i < count; ++i) {
    const LogLine& line = lines[static_cast<std::size_t>(i)];
    const Clock::time_point start = Clock::now();
    append(line);
    micros[static_cast<std::size_t>(i)] =
        std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (i + 1 == kSpan) resident_early = ResidentKib();
  }
  const long resident_after = ResidentKib();

  const Sample early = Summarise({micros.begin(), micros.begin() + kSpan});
  const Sample late = Summarise({micros.end() - kSpan, micros.end()});
  std::printf("lines %d\n", count);
  std::printf("early_median_us %.2f early_mean_us %.2f\n", early.median_us,
              early.mean_us);
  std::printf("late_median_us %.2f late_mean_us %.2f\n", late.median_us,
              late.mean_us);
  std::printf("late_early_median %.3f late_early_mean %.3f\n",
              late.median_us / early.median_us, late.mean_us / early.mean_us);
  std::printf("bytes_per_line_early %.0f bytes_per_line_all %.0f\n",
              1024.0 * (resident_early - resident_before) / kSpan,
              1024.0 * (resident_after - resident_before) / count);
  return 0;
}
