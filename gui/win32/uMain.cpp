#include "gui/win32/uMain.h"

#include <richedit.h>

#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "gui/common/main_form.h"
#include "gui/common/worker_file_api.h"
#include "gui/win32/exception_report.h"
#include "gui/win32/wide_text.h"
#include "netwrite/write_run.h"

TfrmMain* frmMain = nullptr;

namespace {

constexpr wchar_t kWindowClass[] = L"TfrmMain";
constexpr wchar_t kLayoutResource[] = L"TFRMMAIN";

COLORREF LineColour(bool error) {
  const zelwindow::Rgb colour = zelwindow::LineColour(error);
  return RGB(colour.red, colour.green, colour.blue);
}

// AddLog neither reads nor changes the thread's last-error code, which the
// tests take after their system calls; the messages it sends may.
class LastErrorKept {
 public:
  LastErrorKept() : code_(::GetLastError()) {}
  ~LastErrorKept() { ::SetLastError(code_); }
  LastErrorKept(const LastErrorKept&) = delete;
  LastErrorKept& operator=(const LastErrorKept&) = delete;

 private:
  DWORD code_;
};

void LoadRichEditLibrary() {
  static const HMODULE library = ::LoadLibraryW(L"riched20.dll");
  if (library == nullptr) {
    throw std::runtime_error("The rich-edit control (riched20.dll) is missing");
  }
}

}  // namespace

// The hour-glass over the whole window while it lives, at once and until
// the handler ends (also by an exception, before the error box shows).
class BusyCursor {
 public:
  explicit BusyCursor(TfrmMain& form) : form_(form) {
    form_.busy_ = true;
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  }
  ~BusyCursor() {
    form_.busy_ = false;
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  TfrmMain& form_;
};

TfrmMain::TfrmMain(HINSTANCE instance)
    : TfrmMain(instance, netwrite::MakeSystemFileApi()) {}

TfrmMain::TfrmMain(HINSTANCE instance,
                   std::unique_ptr<netwrite::FileApi> file_api)
    // Each file call runs on a worker while this thread paints: a call
    // that hangs must not hide the line that announced it.
    : file_api_(std::make_unique<zelwindow::WorkerFileApi>(
          std::move(file_api),
          [this] {
            if (log_) log_->PaintWhileWaiting();
          })),
      layout_(zelwin32::LoadFormDescription(instance, kLayoutResource)) {
  LoadRichEditLibrary();
  CreateFormWindow(instance);
  BindControls();
  log_ = std::make_unique<zelwin32::RichLog>(mmLog);
}

TfrmMain::~TfrmMain() {
  if (handle_ != nullptr) ::DestroyWindow(handle_);
}

ATOM TfrmMain::RegisterWindowClass(HINSTANCE instance, const char* icon) {
  static const ATOM atom = [&] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.hIcon = ::LoadIconA(instance, icon);
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&window_class);
  }();
  return atom;
}

void TfrmMain::CreateFormWindow(HINSTANCE instance) {
  RegisterWindowClass(instance, layout_.icon.c_str());
  const int dpi = zelwin32::ScreenDpi();
  const zelwindow::Size client = zelwindow::Scaled(layout_.client, dpi);
  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT outer{0, 0, client.width, client.height};
  ::AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
  const std::u16string caption = zelwin32::FromUtf8(layout_.caption);
  // The stored place is where the window opens, whatever the resolution.
  ::CreateWindowExW(0, kWindowClass, zelwin32::AsWide(caption), kStyle,
                    layout_.left, layout_.top, outer.right - outer.left,
                    outer.bottom - outer.top, nullptr, nullptr, instance, this);
  if (handle_ == nullptr) throw std::runtime_error("Cannot create the window");
  controls_ = std::make_unique<zelwin32::FormControls>(handle_, layout_, dpi);
  RECT actual;
  ::GetClientRect(handle_, &actual);
  controls_->Apply({actual.right, actual.bottom});
}

void TfrmMain::BindControls() {
  const std::pair<std::string_view, HWND TfrmMain::*> fields[] = {
      {"TntButton1", &TfrmMain::TntButton1},
      {"TntLabel1", &TfrmMain::TntLabel1},
      {"edtNetworkPath", &TfrmMain::edtNetworkPath},
      {"TntButton2", &TfrmMain::TntButton2},
      {"mmLog", &TfrmMain::mmLog},
      {"TntLabel2", &TfrmMain::TntLabel2},
      {"TntButton3", &TfrmMain::TntButton3}};
  for (const auto& [name, field] : fields) {
    this->*field = controls_->Find(name);
    if (this->*field == nullptr) {
      throw zelwindow::FormDescriptionError("the layout lacks " +
                                            std::string(name));
    }
  }
  for (const auto& control : controls_->controls()) {
    const std::optional<zelwindow::Command> command =
        zelwindow::CommandForHandler(control.description->on_click);
    if (command) {
      click_bindings_.emplace_back(control.handle, HandlerFor(*command));
    }
  }
}

void TfrmMain::Show(int show_command) {
  ::ShowWindow(handle_, show_command);
  ::UpdateWindow(handle_);
}

void TfrmMain::AddLog(const std::u16string& text, bool indented, bool error) {
  const LastErrorKept last_error;
  log_->Append(netwrite::ShownText(text, indented), LineColour(error));
}

std::u16string TfrmMain::PathText() const {
  return zelwin32::WindowText(edtNetworkPath);
}

void TfrmMain::RunWriteTest() {
  zelwindow::RunTest(zelwindow::Command::kWriteTest, PathText(), *this,
                     *file_api_);
}

void TfrmMain::CheckFileSize(const std::string& file_name,
                             std::int32_t expected_size) {
  netwrite::WriteRun(*this, *file_api_).CheckFileSize(file_name, expected_size);
}

void TfrmMain::TntButton1Click(HWND) {
  RunHoldingWindow(zelwindow::Command::kWriteTest, [this] { RunWriteTest(); });
}

void TfrmMain::TntButton2Click(HWND) {
  ::SendMessageW(handle_, WM_CLOSE, 0, 0);
}

void TfrmMain::TntButton3Click(HWND) {
  RunHoldingWindow(zelwindow::Command::kLimitTest, [this] {
    zelwindow::RunTest(zelwindow::Command::kLimitTest, PathText(), *this,
                       *file_api_);
  });
}

TfrmMain::ClickHandler TfrmMain::HandlerFor(zelwindow::Command command) {
  switch (command) {
    case zelwindow::Command::kWriteTest:
      return &TfrmMain::TntButton1Click;
    case zelwindow::Command::kClose:
      return &TfrmMain::TntButton2Click;
    case zelwindow::Command::kLimitTest:
      return &TfrmMain::TntButton3Click;
  }
  return nullptr;
}

void TfrmMain::RunHoldingWindow(zelwindow::Command command,
                                const std::function<void()>& run) {
  running_ = true;
  std::optional<std::u16string> message;
  {
    std::optional<BusyCursor> busy;
    if (zelwindow::ShowsBusyCursor(command)) busy.emplace(*this);
    const zelwin32::RichLog::Run log_run(*log_);
    message = zelwindow::RunCatchingException(run, *file_api_);
  }
  running_ = false;
  DropInputGivenDuringRun();
  if (message) zelwin32::ShowExceptionReport(handle_, *message);
}

void TfrmMain::DropInputGivenDuringRun() {
  // The window took no input during the run, but the system kept it
  // queued: carried out now, each click given during a limit run of
  // minutes would start a run of its own, and a close asked for long ago
  // would end the program. Keys and the mouse, the title bar's buttons
  // included, and the window commands that the taskbar posts are dropped;
  // sent messages are still answered on the way.
  constexpr std::pair<UINT, UINT> kInput[] = {
      {WM_KEYFIRST, WM_KEYLAST},
      {WM_MOUSEFIRST, WM_MOUSELAST},
      {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
      {WM_SYSCOMMAND, WM_SYSCOMMAND},
  };
  // A wait of no time: Wine moves the display's events into the queue
  // only when the thread asks to wait for its input.
  ::MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
  MSG message;
  for (const auto& [first, last] : kInput) {
    while (::PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
    }
  }
}

void TfrmMain::Click(HWND button) {
  // A run lets sent messages in while it shows its progress; a click among
  // them must neither start a second run inside the first nor close the
  // window under it.
  if (running_) return;
  for (const auto& [bound, handler] : click_bindings_) {
    if (bound == button) (this->*handler)(button);
  }
}

void TfrmMain::OnCommand(int id, int code, HWND control) {
  if (code == BN_CLICKED && control != nullptr) {
    Click(control);
  } else if (id == IDOK) {
    // Enter: the dialog keyboard handling asks the window for its default
    // button. There is none; Enter clicks the button that has the focus.
    const HWND focus = ::GetFocus();
    for (const auto& binding : click_bindings_) {
      if (binding.first == focus) Click(focus);
    }
  }
  // IDCANCEL, for Esc: no button is the cancel button.
}

void TfrmMain::OnActivate(bool active) {
  if (!active) {
    const HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(handle_, focus)) focus_ = focus;
    return;
  }
  HWND target = focus_;
  if (target == nullptr) target = ::GetNextDlgTabItem(handle_, nullptr, FALSE);
  if (target != nullptr) ::SetFocus(target);
}

LRESULT TfrmMain::HandleMessage(UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(w_param), HIWORD(w_param),
                reinterpret_cast<HWND>(l_param));
      return 0;
    case WM_SIZE:
      if (controls_ && w_param != SIZE_MINIMIZED) {
        controls_->Apply({LOWORD(l_param), HIWORD(l_param)});
        if (log_) log_->FillView();
      }
      return 0;
    case WM_SETCURSOR:
      if (busy_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      OnActivate(LOWORD(w_param) != WA_INACTIVE);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      const HWND window = handle_;
      handle_ = nullptr;
      return ::DefWindowProcW(window, message, w_param, l_param);
    }
  }
  return ::DefWindowProcW(handle_, message, w_param, l_param);
}

LRESULT CALLBACK TfrmMain::WindowProc(HWND window, UINT message, WPARAM w_param,
                                      LPARAM l_param) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TfrmMain*>(
        reinterpret_cast<CREATESTRUCTW*>(l_param)->lpCreateParams);
    form->handle_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(form));
  }
  auto* form =
      reinterpret_cast<TfrmMain*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) {
    return ::DefWindowProcW(window, message, w_param, l_param);
  }
  return form->HandleMessage(message, w_param, l_param);
}
