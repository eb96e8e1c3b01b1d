// AddLog of the Windows window in this process, for what a second process
// cannot see: the thread's last-error code around it.
#include <gtest/gtest.h>
#include <richedit.h>
#include <windows.h>

#include "gui/win32/rich_log.h"
#include "gui/win32/uMain.h"

namespace win32_test {
namespace {

TEST(AddLogTest, LeavesTheLastErrorCodeAsItFoundIt) {
  TfrmMain form(::GetModuleHandleW(nullptr));
  const std::pair<const char16_t*, DWORD> cases[] = {
      {u"Error 5: Access denied", ERROR_ACCESS_DENIED},
      {u"", ERROR_SUCCESS},
      {u"Block written.", 0xE0000001}};
  for (const auto& [text, code] : cases) {
    ::SetLastError(code);
    form.AddLog(text, true, true);
    EXPECT_EQ(::GetLastError(), code);
  }
}

TEST(AddLogTest, AFullViewRaisesAndTheCodeStays) {
  TfrmMain form(::GetModuleHandleW(nullptr));
  const HWND log = ::GetDlgItem(form.Handle(), 105);
  ::SendMessageW(log, EM_EXLIMITTEXT, 0, 10);
  form.AddLog(u"12345678", false, false);  // 9 with the line break

  ::SetLastError(ERROR_SHARING_VIOLATION);
  EXPECT_THROW(form.AddLog(u"x", false, false), zelwin32::EOutOfResources);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Nothing of the line that did not fit went in.
  GETTEXTLENGTHEX characters{GTL_NUMCHARS, 1200};
  EXPECT_EQ(::SendMessageW(log, EM_GETTEXTLENGTHEX,
                           reinterpret_cast<WPARAM>(&characters), 0),
            9);
}

}  // namespace
}  // namespace win32_test
