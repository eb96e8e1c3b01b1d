// The program entry on Windows: COM for the thread, the one window, the
// message loop while it is open, and exit code 0 when it is closed. The
// program reads no command line.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <exception>

#include "gui/win32/exception_report.h"
#include "gui/win32/uMain.h"
#include "gui/win32/wide_text.h"
#include "netwrite/system/file_api.h"

namespace {

// Runs until the window is closed. The dialog keyboard handling gives the
// window Tab and Shift+Tab, the access keys, and Space and Enter on the
// focused button.
void RunMessageLoop(const TfrmMain& form) {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (form.Handle() != nullptr &&
        ::IsDialogMessageW(form.Handle(), &message)) {
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// The window from its stored layout, shown, until it is closed.
void RunMainWindow(HINSTANCE instance, int show_command) {
  TfrmMain form(instance);
  frmMain = &form;
  form.Show(show_command);
  RunMessageLoop(form);
  frmMain = nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  // The controls of the version the manifest names (the current look).
  const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  const HRESULT com = ::CoInitialize(nullptr);
  netwrite::UseUserCharacterSet();
  try {
    RunMainWindow(instance, show_command);
  } catch (const std::exception& e) {
    // Only a broken build gets here: a layout resource that is missing or
    // unreadable, or no rich-edit control.
    zelwin32::ShowExceptionReport(nullptr,
                                  zelwin32::FromThreadCodePage(e.what()));
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return 0;
}
