// The real ZELNetworkTest.exe driven for the screen tests
// (tests/gui/common/window_screen_test.sh), which look at the X server's
// pixels from outside Wine, and for the README's picture
// (tools/make_windows_screenshot.sh).
//   window_screen_driver run PROGRAM FOLDER
//     clicks into the path field and sets FOLDER, prints where the insides
//     of the log view and the path field are on the screen ("log X Y W H",
//     "path X Y W H"), where "&Start test" is ("start X Y W H") and a point
//     of the title bar's close button ("close X Y"), clicks "&Test limit"
//     with the mouse, which takes the focus from the path field, and prints
//     "clicked". After a line on standard input it waits for the run's end
//     (the log unchanged for 3 s), gives input queued meanwhile 2 s to take
//     effect and prints "after", the number of runs the log holds and
//     whether the window is still open (1 or 0); then, once the window has
//     been closed (by the caller's click on its close button), "done" and
//     its exit code.
//   window_screen_driver write PROGRAM FOLDER
//     sets FOLDER, runs a write test through "&Start test" and prints
//     "ready" when the window shows the finished run; a line on standard
//     input closes the window.
//   window_screen_driver resize PROGRAM
//     makes the window narrower, prints where the explanation label is
//     ("label X Y W H"); a line on standard input repaints the whole
//     window and prints "repainted"; another closes it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/win32/mouse_input.h"

namespace {

// The controls are numbered from 100 in the stored layout's order.
constexpr int kExplanation = 101;
constexpr int kStartTest = 102;
constexpr int kPathField = 103;
constexpr int kLog = 105;
constexpr int kTestLimit = 106;

std::wstring Wide(const char* text) {
  std::wstring wide;
  for (const char* c = text; *c; ++c) wide.push_back(static_cast<wchar_t>(*c));
  return wide;
}

void PrintPlace(const char* name, HWND control) {
  RECT inside;
  ::GetClientRect(control, &inside);
  POINT origin{0, 0};
  ::ClientToScreen(control, &origin);
  std::printf("%s %ld %ld %ld %ld\n", name, origin.x, origin.y, inside.right,
              inside.bottom);
  std::fflush(stdout);
}

// A point of the title bar's close button, found as the window itself
// tells it (WM_NCHITTEST) along the middle of its title bar.
POINT CloseButton(HWND form) {
  RECT outer;
  ::GetWindowRect(form, &outer);
  const int y = outer.top + ::GetSystemMetrics(SM_CYSIZEFRAME) +
                ::GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int x = outer.right - 1; x > outer.left; --x) {
    const LRESULT part =
        ::SendMessageW(form, WM_NCHITTEST, 0, MAKELPARAM(x, y));
    if (part == HTCLOSE) {
      // Its middle: a few pixels further in.
      return {x - ::GetSystemMetrics(SM_CXSIZE) / 3, y};
    }
  }
  return {-1, -1};
}

void PrintPoint(const char* name, POINT point) {
  std::printf("%s %ld %ld\n", name, point.x, point.y);
  std::fflush(stdout);
}

void PrintOuterPlace(const char* name, HWND control) {
  RECT place;
  ::GetWindowRect(control, &place);
  std::printf("%s %ld %ld %ld %ld\n", name, place.left, place.top,
              place.right - place.left, place.bottom - place.top);
  std::fflush(stdout);
}

// The log's line count, asked of the window's thread; -1 once it does not
// answer within 10 s or the window is gone.
int LogLineCount(HWND log) {
  DWORD_PTR count = 0;
  if (!::SendMessageTimeoutW(log, EM_GETLINECOUNT, 0, 0, SMTO_NORMAL, 10000,
                             &count)) {
    return -1;
  }
  return static_cast<int>(count);
}

// A run's end, as the log shows it: no new line for 3 s.
void WaitForRunEnd(HWND form) {
  const HWND log = ::GetDlgItem(form, kLog);
  int last = LogLineCount(log);
  for (int unchanged = 0; unchanged < 30 && ::IsWindow(form); ++unchanged) {
    ::Sleep(100);
    const int count = LogLineCount(log);
    if (count != last) unchanged = 0;
    last = count;
  }
}

// How many runs the log holds: each begins with the buffered file.
int RunsLogged(HWND form) {
  const HWND log = ::GetDlgItem(form, kLog);
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(log, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 10000,
                             &length)) {
    return -1;
  }
  std::vector<wchar_t> text(length + 1);
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(log, WM_GETTEXT, text.size(),
                             reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                             10000, &copied)) {
    return -1;
  }
  const std::wstring all(text.data(), copied);
  const std::wstring run_start = L"Creating buffered test file";
  int runs = 0;
  for (auto at = all.find(run_start); at != std::wstring::npos;
       at = all.find(run_start, at + 1)) {
    ++runs;
  }
  return runs;
}

void ClickOn(HWND control) {
  RECT place;
  ::GetWindowRect(control, &place);
  const POINT middle{(place.left + place.right) / 2,
                     (place.top + place.bottom) / 2};
  win32_test::ClickAt(middle);
}

bool WaitForLine() {
  char line[64];
  return std::fgets(line, sizeof line, stdin) != nullptr;
}

HWND WaitForWindow() {
  for (int tries = 0; tries < 1200; ++tries) {
    const HWND form = ::FindWindowW(L"TfrmMain", nullptr);
    if (form != nullptr && ::IsWindowVisible(form)) return form;
    ::Sleep(50);
  }
  return nullptr;
}

void Run(HWND form, const char* folder) {
  const HWND path = ::GetDlgItem(form, kPathField);
  ClickOn(path);
  for (int tries = 0; tries < 100; ++tries) {
    GUITHREADINFO focus{sizeof focus};
    if (::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &focus) &&
        focus.hwndFocus == path) {
      break;
    }
    ::Sleep(50);
  }
  const std::wstring text = Wide(folder);
  ::SendMessageW(path, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ::Sleep(200);  // the text painted
  PrintPlace("log", ::GetDlgItem(form, kLog));
  PrintPlace("path", path);
  PrintOuterPlace("start", ::GetDlgItem(form, kStartTest));
  PrintPoint("close", CloseButton(form));
  ClickOn(::GetDlgItem(form, kTestLimit));
  std::printf("clicked\n");
  std::fflush(stdout);
}

void WriteTest(HWND form, const char* folder) {
  const std::wstring text = Wide(folder);
  ::SendMessageW(::GetDlgItem(form, kPathField), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(text.c_str()));
  // Returns when the click's handler, the whole write test, has returned.
  ::SendMessageW(::GetDlgItem(form, kStartTest), BM_CLICK, 0, 0);
  ::SendMessageW(form, WM_NULL, 0, 0);
  ::Sleep(500);  // the last paint reaches the X server
  std::printf("ready\n");
  std::fflush(stdout);
}

void Resize(HWND form) {
  RECT outer;
  ::GetWindowRect(form, &outer);
  ::SetWindowPos(form, nullptr, 0, 0, outer.right - outer.left - 90,
                 outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER);
  ::Sleep(500);  // painted
  PrintPlace("label", ::GetDlgItem(form, kExplanation));
  if (!WaitForLine()) return;
  ::RedrawWindow(form, nullptr, nullptr,
                 RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ::Sleep(500);
  std::printf("repainted\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool run = argc == 4 && std::strcmp(argv[1], "run") == 0;
  const bool write = argc == 4 && std::strcmp(argv[1], "write") == 0;
  const bool resize = argc == 3 && std::strcmp(argv[1], "resize") == 0;
  if (!run && !write && !resize) {
    std::fprintf(stderr,
                 "usage: window_screen_driver run|write PROGRAM FOLDER\n"
                 "       window_screen_driver resize PROGRAM\n");
    return 2;
  }
  std::wstring command = L"\"" + Wide(argv[2]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "cannot start %s\n", argv[2]);
    return 1;
  }
  const HWND form = WaitForWindow();
  if (form == nullptr) {
    std::fprintf(stderr, "the window did not show\n");
    ::TerminateProcess(process.hProcess, 1);
    return 1;
  }
  if (run) {
    Run(form, argv[3]);
    WaitForLine();
    WaitForRunEnd(form);
    ::Sleep(2000);
    const bool open = ::IsWindow(form);
    std::printf("after %d %d\n", open ? RunsLogged(form) : -1, open ? 1 : 0);
    std::fflush(stdout);
  } else {
    if (write) {
      WriteTest(form, argv[3]);
    } else {
      Resize(form);
    }
    WaitForLine();
    ::PostMessageW(form, WM_CLOSE, 0, 0);
  }
  if (::WaitForSingleObject(process.hProcess, 600000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "the window did not close\n");
    ::TerminateProcess(process.hProcess, 1);
    return 1;
  }
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  std::printf("done %lu\n", status);
  return status == 0 ? 0 : 1;
}
