// The program's one window: the path field, the explanatory label, the
// three buttons and the log view in which the tests report every step. Its
// layout, settings and button bindings are stored in uMain.ui.
#ifndef GUI_QT_UMAIN_H_
#define GUI_QT_UMAIN_H_

#include <QElapsedTimer>
#include <QTextCharFormat>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gui/common/main_form.h"
#include "netwrite/log_sink.h"
#include "netwrite/system/file_api.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;

class TfrmMain : public QWidget, public netwrite::LogSink {
  Q_OBJECT

 public:
  // The window on the system's file operations.
  explicit TfrmMain(QWidget* parent = nullptr);
  // The window on another file layer, so that failures that cannot be
  // provoked for real can be shown.
  explicit TfrmMain(std::unique_ptr<netwrite::FileApi> file_api,
                    QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Appends one line at the end of the log view: black, or red for an error,
  // after the indent when indented.
  void AddLog(const std::u16string& text, bool indented, bool error) override;

  // The write test on the folder in the path field; TntButton1Click runs
  // it.
  void RunWriteTest();

  // The write test's size check for one file, on its own, logged to the
  // window. No handler calls it: RunWriteTest makes the check as a step of
  // the core's run (netwrite::WriteRun), which needs nothing of the window
  // but its log. It stands as the window's name for that step, which the
  // window tests drive to see the step's lines in the window's log.
  void CheckFileSize(const std::string& file_name, std::int32_t expected_size);

 public slots:
  // The click handlers, bound to the buttons by name in uMain.ui.
  // "&Start test": RunWriteTest under the busy cursor.
  void TntButton1Click();
  // "&Close": closes the window, which ends the program.
  void TntButton2Click();
  // "&Test limit": the limit test on the folder in the path field.
  void TntButton3Click();

 protected:
  // A plain letter clicks the button with that access key while a button
  // has the focus, as Alt with the letter does from anywhere.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Runs a test command's `run`, with the busy cursor where the command
  // shows it and the window held until it ends. An exception that escapes
  // the run ends it and is shown in the error box, after which the window
  // works on.
  void RunHoldingWindow(zelwindow::Command command,
                        const std::function<void()>& run);
  std::u16string PathText() const;

  // Drops the clicks, keys and close requests given while a run held the
  // window, instead of carrying them out after it.
  void DropInputGivenDuringRun();

  // Brings the newest line into view and shows it, at most every
  // kRepaintInterval, without letting the event loop run.
  void ShowProgress();
  void ShowNewestLine();
  // While a file call waits: the newest line and the whole window painted
  // at once, without the event loop, so that no input gets in.
  void PaintWhileWaiting();

  QPushButton* ButtonForAccessKey(int key) const;

  // The controls, owned by the window through Qt's parent links.
  QPushButton* TntButton1;
  QLabel* TntLabel1;
  QLineEdit* edtNetworkPath;
  QPushButton* TntButton2;
  QPlainTextEdit* mmLog;
  QLabel* TntLabel2;
  QPushButton* TntButton3;

  std::unique_ptr<netwrite::FileApi> file_api_;
  QElapsedTimer since_repaint_;
  // Shared by every line of their colour, so that the document finds each
  // in its format table without hashing a new one.
  const QTextCharFormat line_format_;
  const QTextCharFormat error_format_;
};

#endif  // GUI_QT_UMAIN_H_
