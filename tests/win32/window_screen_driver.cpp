// The real ZELNetworkTest.exe driven for the screen tests
// (tests/gui/common/window_screen_test.sh), which look at the X server's
// pixels from outside Wine, and for the README's picture
// (tools/make_windows_screenshot.sh).
//   window_screen_driver run PROGRAM FOLDER
//     clicks into the path field and sets FOLDER, prints where the insides
//     of the log view and the path field are on the screen ("log X Y W H",
//     "path X Y W H"), clicks "&Test limit" with the mouse, which takes the
//     focus from the path field, and prints "clicked". A line on standard
//     input then closes the window once the run has ended; prints "done".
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
  } else if (write) {
    WriteTest(form, argv[3]);
  } else {
    Resize(form);
  }
  WaitForLine();
  // Posted: taken only when the run has ended and the window reads its
  // queue again.
  ::PostMessageW(form, WM_CLOSE, 0, 0);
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
