#include "window/uMain.h"

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <exception>
#include <optional>

#include "netwrite/limit_run.h"
#include "netwrite/write_run.h"
#include "ui_uMain.h"
#include "window/exception_report.h"
#include "window/form_layout.h"

namespace {

// Often enough for the log to look live, seldom enough that painting costs
// little next to the ~100 us that appending one line takes.
constexpr qint64 kRepaintInterval = 50;  // ms

// Explicit colours: ordinary lines stay black whatever the palette says.
const QColor kLineColour(0, 0, 0);
const QColor kErrorColour(255, 0, 0);

// The hour-glass over all the application's windows while it lives. Ends
// before an error box shows, so that the box has the normal cursor.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

template <typename Control>
Control* Take(QWidget* form, const char* name) {
  Control* control = form->findChild<Control*>(QLatin1String(name));
  Q_ASSERT(control != nullptr);
  return control;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : TfrmMain(netwrite::MakeSystemFileApi(), parent) {}

TfrmMain::TfrmMain(std::unique_ptr<netwrite::FileApi> file_api, QWidget* parent)
    : QWidget(parent), file_api_(std::move(file_api)) {
  Ui::TfrmMain().setupUi(this);
  TntButton1 = Take<QPushButton>(this, "TntButton1");
  TntLabel1 = Take<QLabel>(this, "TntLabel1");
  edtNetworkPath = Take<QLineEdit>(this, "edtNetworkPath");
  TntButton2 = Take<QPushButton>(this, "TntButton2");
  mmLog = Take<QTextEdit>(this, "mmLog");
  TntLabel2 = Take<QLabel>(this, "TntLabel2");
  TntButton3 = Take<QPushButton>(this, "TntButton3");
  // uic sizes a form but does not place it; the stored place is a property.
  move(property("storedPosition").toPoint());
  zelwindow::FitAutoSizeLabels(this);
  new zelwindow::FormAnchors(this);  // owned by the window, its parent
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::AddLog(const std::u16string& text, bool indented, bool error) {
  QTextCharFormat format;
  format.setForeground(error ? kErrorColour : kLineColour);
  // Left to right, as the lines are written. Left to Qt's automatic choice,
  // every line that the layout walks again after an append (all since its
  // last checkpoint, some eighty here) would look up its place in the
  // document once more and scan its text for its direction: a sixth of a
  // line's instructions, and time that grows with the log.
  QTextBlockFormat line_format;
  line_format.setLayoutDirection(Qt::LeftToRight);

  QTextCursor cursor(mmLog->document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  // Text the user typed at the end stays a line of its own.
  if (!cursor.block().text().isEmpty()) cursor.insertBlock();
  cursor.setBlockFormat(line_format);
  cursor.setCharFormat(format);
  cursor.insertText(
      QString::fromStdU16String(netwrite::ShownText(text, indented)), format);
  cursor.insertBlock(line_format);
  cursor.endEditBlock();
  ShowProgress();
}

void TfrmMain::RunWriteTest() {
  netwrite::RunWriteTest(edtNetworkPath->text().toStdU16String(), *this,
                         *file_api_);
}

void TfrmMain::CheckFileSize(const std::string& file_name,
                             std::int32_t expected_size) {
  netwrite::WriteRun(*this, *file_api_)
      .CheckFileSize(file_name, expected_size);
}

void TfrmMain::TntButton1Click() {
  RunReportingExceptions([this] {
    const BusyCursor busy;
    RunWriteTest();
  });
}

void TfrmMain::TntButton2Click() { close(); }

void TfrmMain::TntButton3Click() {
  RunReportingExceptions([this] {
    netwrite::RunLimitTest(edtNetworkPath->text().toStdU16String(), *this,
                           *file_api_);
  });
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::ShiftModifier) == 0;
  QPushButton* button = ButtonForAccessKey(event->key());
  if (plain && button != nullptr &&
      qobject_cast<QPushButton*>(focusWidget()) != nullptr) {
    button->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

QPushButton* TfrmMain::ButtonForAccessKey(int key) const {
  const QKeySequence alt_key(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
  for (QPushButton* button : {TntButton1, TntButton2, TntButton3}) {
    if (QKeySequence::mnemonic(button->text()) == alt_key) return button;
  }
  return nullptr;
}

void TfrmMain::RunReportingExceptions(const std::function<void()>& run) {
  std::optional<QString> message;
  try {
    run();
  } catch (const std::exception& e) {
    message = QString::fromStdU16String(file_api_->Widen(e.what()));
  } catch (...) {
    message = QStringLiteral("Unknown exception");
  }
  ShowNewestLine();
  if (message) zelwindow::ShowExceptionReport(this, *message);
}

void TfrmMain::ShowProgress() {
  if (since_repaint_.isValid() && since_repaint_.elapsed() < kRepaintInterval) {
    return;
  }
  since_repaint_.start();
  ShowNewestLine();
  // Paints now: a run holds the event loop, and letting it run would let
  // clicks in, and with them a second run inside this one.
  if (mmLog->isVisible()) mmLog->viewport()->repaint();
}

void TfrmMain::ShowNewestLine() {
  mmLog->moveCursor(QTextCursor::End);
  // Lays the text out up to its end, so that the scroll range is current.
  mmLog->ensureCursorVisible();
  QScrollBar* scroll_bar = mmLog->verticalScrollBar();
  scroll_bar->setValue(scroll_bar->maximum());
}
