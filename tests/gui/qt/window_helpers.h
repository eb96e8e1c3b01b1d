// What the window tests share: the real window on a chosen file layer, its
// controls by object name, the log view read back line by line, and the
// lines an expected log shows there.
#ifndef TESTS_GUI_QT_WINDOW_HELPERS_H_
#define TESTS_GUI_QT_WINDOW_HELPERS_H_

#include <QColor>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>
#include <memory>

#include "gui/qt/uMain.h"
#include "tests/gui/qt/fake_file_api.h"
#include "tests/support/expected_log.h"

// The window on a fake file layer; `files` points into it while it lives.
inline std::unique_ptr<TfrmMain> MakeWindow(FakeFileApi*& files) {
  auto fake = std::make_unique<FakeFileApi>();
  files = fake.get();
  return std::make_unique<TfrmMain>(std::move(fake));
}

template <typename Control = QWidget>
Control* ControlNamed(const QWidget* window, const char* name) {
  return window->findChild<Control*>(QLatin1String(name));
}

inline QPlainTextEdit* LogView(const QWidget* window) {
  return ControlNamed<QPlainTextEdit>(window, "mmLog");
}

// The colour that a line of the log view is shown in.
inline QColor LineColour(const QTextBlock& block) {
  const QTextBlock::iterator first = block.begin();
  if (first.atEnd()) return block.charFormat().foreground().color();
  return first.fragment().charFormat().foreground().color();
}

// The colours of the non-empty lines, top to bottom.
inline QList<QColor> TextLineColours(const QPlainTextEdit* log) {
  QList<QColor> colours;
  for (QTextBlock block = log->document()->begin(); block.isValid();
       block = block.next()) {
    if (!block.text().isEmpty()) colours.append(LineColour(block));
  }
  return colours;
}

// The log as its lines; every appended line ends in a line break, so a log
// of n lines reads as n lines followed by an empty one.
inline QStringList LogLines(const QPlainTextEdit* log) {
  return log->toPlainText().split(u'\n');
}

// The lines an expected log shows as in the log view, and the colours of
// its non-empty lines: red for an error line, black for any other.
inline QStringList ShownLines(const zel_test::Log& log) {
  QStringList lines;
  for (const std::string& line : zel_test::PlainLines(log)) {
    lines << QString::fromStdString(line);
  }
  return lines;
}

inline QList<QColor> ShownColours(const zel_test::Log& log) {
  QList<QColor> colours;
  for (const zel_test::LogLine& line : log) {
    if (line.text.empty() && !line.indented) continue;
    colours << (line.error ? QColor(255, 0, 0) : QColor(0, 0, 0));
  }
  return colours;
}

#endif  // TESTS_GUI_QT_WINDOW_HELPERS_H_
