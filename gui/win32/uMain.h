// The program's one window on Windows, on user32 and the system's rich-edit
// control: the path field, the explanatory label, the three buttons and the
// log view in which the tests report every step. Its layout, settings and
// button bindings are the stored layout uMain.layout, a resource of the
// program.
#ifndef GUI_WIN32_UMAIN_H_
#define GUI_WIN32_UMAIN_H_

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/common/form_description.h"
#include "gui/common/main_form.h"
#include "gui/win32/form_window.h"
#include "gui/win32/rich_log.h"
#include "netwrite/log_sink.h"
#include "netwrite/system/file_api.h"

class TfrmMain : public netwrite::LogSink {
 public:
  // Creates the window, still hidden, from the stored layout in the
  // program's resources, on the system's file operations.
  explicit TfrmMain(HINSTANCE instance);
  TfrmMain(HINSTANCE instance, std::unique_ptr<netwrite::FileApi> file_api);
  ~TfrmMain() override;
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  HWND Handle() const { return handle_; }

  // Shows the window as the program was asked to start (normal, maximised
  // or minimised); the focus goes to the first control in tab order.
  void Show(int show_command);

  // Appends one line at the end of the log view: black, or red for an error,
  // after the indent when indented. Leaves the thread's last-error code as
  // it found it. Throws zelwin32::EOutOfResources when the view is full.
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

  // The click handlers, bound to the buttons by name in the stored layout.
  // The sender is the clicked button.
  // "&Start test": RunWriteTest under the busy cursor.
  void TntButton1Click(HWND sender);
  // "&Close": closes the window, which ends the program.
  void TntButton2Click(HWND sender);
  // "&Test limit": the limit test on the folder in the path field.
  void TntButton3Click(HWND sender);

 private:
  static ATOM RegisterWindowClass(HINSTANCE instance, const char* icon);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w_param,
                                     LPARAM l_param);
  LRESULT HandleMessage(UINT message, WPARAM w_param, LPARAM l_param);
  void CreateFormWindow(HINSTANCE instance);
  void BindControls();
  void OnCommand(int id, int code, HWND control);
  void OnActivate(bool active);
  using ClickHandler = void (TfrmMain::*)(HWND sender);
  // The click handler that carries out a command (the stored layout names
  // the handler, gui/common its command).
  static ClickHandler HandlerFor(zelwindow::Command command);
  // Runs the button's click handler.
  void Click(HWND button);
  // Runs a test command's `run`, with the busy cursor where the command
  // shows it and the window held until it ends. An exception that escapes
  // the run ends it and is shown in the error box, after which the window
  // works on.
  void RunHoldingWindow(zelwindow::Command command,
                        const std::function<void()>& run);
  // Drops the clicks, keys and close requests given while a run held the
  // window, instead of carrying them out after it.
  void DropInputGivenDuringRun();
  std::u16string PathText() const;

  // The controls, in the order the window class declares them; created and
  // destroyed with the window.
  HWND TntButton1 = nullptr;
  HWND TntLabel1 = nullptr;
  HWND edtNetworkPath = nullptr;
  HWND TntButton2 = nullptr;
  HWND mmLog = nullptr;
  HWND TntLabel2 = nullptr;
  HWND TntButton3 = nullptr;

  std::unique_ptr<netwrite::FileApi> file_api_;
  zelwindow::FormDescription layout_;
  HWND handle_ = nullptr;
  std::unique_ptr<zelwin32::FormControls> controls_;
  std::unique_ptr<zelwin32::RichLog> log_;
  std::vector<std::pair<HWND, ClickHandler>> click_bindings_;
  HWND focus_ = nullptr;  // where the focus returns when the window is
                          // activated again
  bool running_ = false;  // a click handler runs
  bool busy_ = false;     // the hour-glass is the cursor over the window

  friend class BusyCursor;
};

// The one window; set by the program entry while the window lives.
extern TfrmMain* frmMain;

#endif  // GUI_WIN32_UMAIN_H_
