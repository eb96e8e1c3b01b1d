// Sets up the README's picture of the Windows window: starts
// ZELNetworkTest.exe, runs a write test in FOLDER through its controls and
// leaves the window open for the picture. Prints "ready" when the window
// shows the finished run; closes the window when a line arrives on stdin.
//   window_screenshot_win32 PROGRAM FOLDER (tools/make_windows_screenshot.sh)
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The controls are numbered from 100 in the stored layout's order.
constexpr int kStartTest = 102;
constexpr int kPathField = 103;

std::wstring Wide(const char* text) {
  std::wstring wide;
  for (const char* c = text; *c; ++c) wide.push_back(static_cast<wchar_t>(*c));
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_screenshot_win32 PROGRAM FOLDER\n");
    return 2;
  }
  std::wstring command = L"\"" + Wide(argv[1]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "cannot start %s\n", argv[1]);
    return 1;
  }
  ::WaitForInputIdle(process.hProcess, 60000);
  // The window shows once all its controls are made.
  HWND form = nullptr;
  for (int tries = 0; tries < 600; ++tries) {
    form = ::FindWindowW(L"TfrmMain", nullptr);
    if (form != nullptr && ::IsWindowVisible(form)) break;
    form = nullptr;
    ::Sleep(50);
  }
  if (form == nullptr) {
    std::fprintf(stderr, "the window did not show\n");
    ::TerminateProcess(process.hProcess, 1);
    return 1;
  }
  const std::wstring folder = Wide(argv[2]);
  ::SendMessageW(::GetDlgItem(form, kPathField), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(folder.c_str()));
  // Returns when the click's handler, the whole write test, has returned.
  ::SendMessageW(::GetDlgItem(form, kStartTest), BM_CLICK, 0, 0);
  ::SendMessageW(form, WM_NULL, 0, 0);
  ::Sleep(500);  // the last paint reaches the X server
  std::printf("ready\n");
  std::fflush(stdout);
  char line[16];
  std::fgets(line, sizeof line, stdin);
  ::PostMessageW(form, WM_CLOSE, 0, 0);
  ::WaitForSingleObject(process.hProcess, 60000);
  return 0;
}
