#include "gui/qt/uMain.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <exception>
#include <optional>

#include "gui/common/main_form.h"
#include "gui/common/worker_file_api.h"
#include "gui/qt/exception_report.h"
#include "gui/qt/form_layout.h"
#include "netwrite/write_run.h"
#include "ui_uMain.h"

namespace {

// The hour-glass over all the application's windows while it lives. Ends
// before an error box shows, so that the box has the normal cursor.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Swallows the user's input while it is installed: keys, the mouse and
// shortcuts, and a close asked for from the title bar or the window
// manager (the program's own close is not spontaneous).
class InputDropper : public QObject {
 public:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
        return true;
      case QEvent::Close:
        return event->spontaneous();
      default:
        return dynamic_cast<QInputEvent*>(event) != nullptr;
    }
  }
};

QTextCharFormat ColouredFormat(const zelwindow::Rgb& colour) {
  QTextCharFormat format;
  format.setForeground(QColor(colour.red, colour.green, colour.blue));
  return format;
}

// The line as the view shows it, built in one piece: the indent first for
// an indented line.
QString ShownText(const std::u16string& text, bool indented) {
  QString shown;
  const std::u16string_view indent = indented ? netwrite::kIndent : u"";
  shown.reserve(static_cast<qsizetype>(indent.size() + text.size()));
  shown.append(reinterpret_cast<const QChar*>(indent.data()),
               static_cast<qsizetype>(indent.size()));
  shown.append(reinterpret_cast<const QChar*>(text.data()),
               static_cast<qsizetype>(text.size()));
  return shown;
}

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
    : QWidget(parent),
      // Each file call runs on a worker while this thread paints the log:
      // a call that hangs must not hide the line that announced it.
      file_api_(std::make_unique<zelwindow::WorkerFileApi>(
          std::move(file_api), [this] { PaintWhileWaiting(); })),
      line_format_(ColouredFormat(zelwindow::kLineColour)),
      error_format_(ColouredFormat(zelwindow::kErrorColour)) {
  Ui::TfrmMain().setupUi(this);
  TntButton1 = Take<QPushButton>(this, "TntButton1");
  TntLabel1 = Take<QLabel>(this, "TntLabel1");
  edtNetworkPath = Take<QLineEdit>(this, "edtNetworkPath");
  TntButton2 = Take<QPushButton>(this, "TntButton2");
  mmLog = Take<QPlainTextEdit>(this, "mmLog");
  TntLabel2 = Take<QLabel>(this, "TntLabel2");
  TntButton3 = Take<QPushButton>(this, "TntButton3");
  // uic sizes a form but does not place it; the stored place is a property.
  move(property("storedPosition").toPoint());
  zelwindow::FitAutoSizeLabels(this);
  new zelwindow::FormAnchors(this);  // owned by the window, its parent
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::AddLog(const std::u16string& text, bool indented, bool error) {
  // The view's layout would announce the document's new size on every
  // line, and the view would answer by laying the newest lines out and
  // resetting its scroll bar, whose change the scroll area follows through
  // a call queued for the event loop: most of a line's cost, and during a
  // run, with the event loop held, one more waiting call per line. The
  // view catches up at each repaint instead (ShowNewestLine) and lays out
  // only the lines it shows.
  // The layout is quiet only while the line goes in: the size that
  // ShowNewestLine announces must reach the view.
  {
    const QSignalBlocker quiet_layout(mmLog->document()->documentLayout());
    const QTextBlock last = mmLog->document()->lastBlock();
    QTextCursor cursor(last);
    cursor.beginEditBlock();
    // Text the user typed at the end stays a line of its own.
    if (last.length() > 1) {
      cursor.movePosition(QTextCursor::EndOfBlock);
      cursor.insertBlock();
    }
    const QTextCharFormat& format = error ? error_format_ : line_format_;
    cursor.insertText(ShownText(text, indented), format);
    cursor.insertBlock(QTextBlockFormat(), format);
    cursor.endEditBlock();
  }
  ShowProgress();
}

std::u16string TfrmMain::PathText() const {
  return edtNetworkPath->text().toStdU16String();
}

void TfrmMain::RunWriteTest() {
  zelwindow::RunTest(zelwindow::Command::kWriteTest, PathText(), *this,
                     *file_api_);
}

void TfrmMain::CheckFileSize(const std::string& file_name,
                             std::int32_t expected_size) {
  netwrite::WriteRun(*this, *file_api_).CheckFileSize(file_name, expected_size);
}

void TfrmMain::TntButton1Click() {
  RunHoldingWindow(zelwindow::Command::kWriteTest, [this] { RunWriteTest(); });
}

void TfrmMain::TntButton2Click() { close(); }

void TfrmMain::TntButton3Click() {
  RunHoldingWindow(zelwindow::Command::kLimitTest, [this] {
    zelwindow::RunTest(zelwindow::Command::kLimitTest, PathText(), *this,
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

void TfrmMain::RunHoldingWindow(zelwindow::Command command,
                                const std::function<void()>& run) {
  std::optional<std::u16string> message;
  {
    std::optional<BusyCursor> busy;
    if (zelwindow::ShowsBusyCursor(command)) busy.emplace();
    message = zelwindow::RunCatchingException(run, *file_api_);
  }
  ShowNewestLine();
  // The caret goes after the run's last line only now: while it sat at the
  // end, every line would move it, and the view would follow each move.
  mmLog->moveCursor(QTextCursor::End);
  DropInputGivenDuringRun();
  if (message) {
    zelwindow::ShowExceptionReport(this, QString::fromStdU16String(*message));
  }
}

void TfrmMain::DropInputGivenDuringRun() {
  // The window took no input during the run: what the user gave meanwhile
  // waits in the queue and would be carried out now, one run per click
  // given during a limit run of minutes, or a close asked for long ago.
  // sync() delivers all of it, up to what the display server had when the
  // run ended, to the filter, which drops it; everything else (painting,
  // resizing) goes through.
  InputDropper dropper;
  QCoreApplication::instance()->installEventFilter(&dropper);
  QGuiApplication::sync();
  QCoreApplication::instance()->removeEventFilter(&dropper);
}

void TfrmMain::ShowProgress() {
  if (since_repaint_.isValid() &&
      since_repaint_.elapsed() < zelwindow::kRepaintInterval.count()) {
    return;
  }
  since_repaint_.start();
  ShowNewestLine();
  // Paints now: a run holds the event loop, and letting it run would let
  // clicks in, and with them a second run inside this one.
  // The whole view, so that its scroll bar is painted too.
  if (mmLog->isVisible()) mmLog->repaint();
}

void TfrmMain::PaintWhileWaiting() {
  since_repaint_.start();
  ShowNewestLine();
  // The whole window: whatever the run's first paint left undone too.
  if (isVisible()) repaint();
}

void TfrmMain::ShowNewestLine() {
  // The size that AddLog kept the layout from announcing: the view sets
  // its scroll range from it.
  QAbstractTextDocumentLayout* layout = mmLog->document()->documentLayout();
  emit layout->documentSizeChanged(layout->documentSize());
  // The scroll area shows its scroll bar in a call it queues for the event
  // loop, which a run holds; that call is no input, so it is made here.
  QCoreApplication::sendPostedEvents(mmLog, QEvent::MetaCall);
  QScrollBar* scroll_bar = mmLog->verticalScrollBar();
  scroll_bar->setValue(scroll_bar->maximum());
  mmLog->viewport()->update();
}
