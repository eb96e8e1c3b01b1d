#include "gui/win32/rich_log.h"

#include <richedit.h>

#include <algorithm>
#include <climits>

#include "gui/common/main_form.h"
#include "gui/win32/wide_text.h"

namespace zelwin32 {
namespace {

// The rich-edit class's own window procedure, the same for every view.
WNDPROC rich_edit_procedure = nullptr;

// A message number the program never posts: peeking for it takes nothing
// from the queue, but tells the system that the thread is alive.
constexpr UINT kNeverPosted = WM_APP + 0x3A7F;

// Characters and arrows are the view's own; Tab moves the focus and Esc
// clicks nothing, as everywhere else in the window. The view asks for
// neither the whole text to be selected when Tab brings the focus in (a
// key typed next would replace the log) nor every key: Enter alone it
// takes, to start a new line. A plain replacement of the window procedure:
// the system's subclassing helper (SetWindowSubclass) costs a tenth of a
// millisecond on every message under Wine, and a run sends five a line.
LRESULT CALLBACK KeyboardManners(HWND view, UINT message, WPARAM w_param,
                                 LPARAM l_param) {
  if (message == WM_GETDLGCODE) {
    LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
    const auto* key = reinterpret_cast<const MSG*>(l_param);
    if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) {
      code |= DLGC_WANTMESSAGE;
    }
    return code;
  }
  return ::CallWindowProcW(rich_edit_procedure, view, message, w_param,
                           l_param);
}

// The characters a text takes in the view: a CR LF pair becomes one
// paragraph break.
int ViewLength(const std::u16string& text) {
  std::size_t length = text.size();
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i - 1] == u'\r' && text[i] == u'\n') --length;
  }
  return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

void SetSelectionColour(HWND view, COLORREF colour) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  format.dwEffects = 0;  // an explicit colour, not the system's text colour
  format.crTextColor = colour;
  ::SendMessageW(view, EM_SETCHARFORMAT, SCF_SELECTION,
                 reinterpret_cast<LPARAM>(&format));
}

}  // namespace

RichLog::RichLog(HWND view) : view_(view) {
  ::SendMessageW(view_, EM_EXLIMITTEXT, 0, kLogCapacity);
  const auto previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
      view_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KeyboardManners)));
  if (previous != KeyboardManners) rich_edit_procedure = previous;
}

void RichLog::Append(const std::u16string& shown, COLORREF colour) {
  const int length = TextLength();
  std::u16string text;
  text.reserve(shown.size() + 2);
  // The text ends in the line break of the last append unless someone
  // typed since; only then is its last character worth a look (the look
  // costs time that grows with the log).
  if (length > 0 && length != length_after_append_ &&
      LastCharacter(length) != L'\r') {
    text.push_back(u'\r');
  }
  text.append(shown);
  text.push_back(u'\r');
  const auto limit =
      static_cast<long long>(::SendMessageW(view_, EM_GETLIMITTEXT, 0, 0));
  if (static_cast<long long>(length) + ViewLength(text) > limit) {
    throw EOutOfResources();
  }
  // After an append the insertion point is at the end already; moving it
  // there costs time that grows with the log.
  CHARRANGE selection{};
  ::SendMessageW(view_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  if (selection.cpMin != length || selection.cpMax != length) {
    ::SendMessageW(view_, EM_SETSEL, length, length);
  }
  SetSelectionColour(view_, colour);
  ::SendMessageW(view_, EM_REPLACESEL, FALSE,
                 reinterpret_cast<LPARAM>(AsWide(text)));
  length_after_append_ = length + ViewLength(text);
  unshown_ = true;
  if (in_run_) ShowProgress();
}

int RichLog::TextLength() const {
  GETTEXTLENGTHEX query{GTL_NUMCHARS, 1200};  // UTF-16 characters
  return static_cast<int>(::SendMessageW(view_, EM_GETTEXTLENGTHEX,
                                         reinterpret_cast<WPARAM>(&query), 0));
}

wchar_t RichLog::LastCharacter(int length) const {
  wchar_t last[2] = {};
  TEXTRANGEW range{{length - 1, length}, last};
  ::SendMessageW(view_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  return last[0];
}

void RichLog::SetRedraw(bool on) const {
  ::SendMessageW(view_, WM_SETREDRAW, on ? TRUE : FALSE, 0);
}

void RichLog::ShowNewestLine() const {
  ::SendMessageW(view_, WM_VSCROLL, SB_BOTTOM, 0);
}

void RichLog::FillView() const {
  POINT kept{};
  ::SendMessageW(view_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&kept));
  ShowNewestLine();
  POINT end{};
  ::SendMessageW(view_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&end));
  // The top line stays unless the end came into view above the bottom.
  if (kept.y < end.y) {
    ::SendMessageW(view_, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&kept));
  }
}

void RichLog::ShowProgress() {
  if (std::chrono::steady_clock::now() < next_paint_) return;
  Paint();
}

void RichLog::PaintWhileWaiting() {
  if (in_run_ && unshown_) {
    Paint();
  } else {
    PaintRestOfWindow();
  }
}

void RichLog::Paint() {
  const auto start = std::chrono::steady_clock::now();
  SetRedraw(true);
  ShowNewestLine();
  ::RedrawWindow(view_, nullptr, nullptr,
                 RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  SetRedraw(false);
  unshown_ = false;
  // Painting a long log under Wine can take tens of milliseconds; the run
  // gets at least nine times that between two paints.
  const auto end = std::chrono::steady_clock::now();
  next_paint_ =
      end + std::max<std::chrono::steady_clock::duration>(
                zelwindow::kRepaintInterval, kRunShare * (end - start));
  PaintRestOfWindow();
}

void RichLog::PaintRestOfWindow() const {
  // A run holds the message loop; without a look at the queue now and
  // then, Windows would take the window for hung after 5 s and replace it
  // with a "Not Responding" ghost. Input stays queued until the run ends.
  MSG message;
  ::PeekMessageW(&message, nullptr, kNeverPosted, kNeverPosted,
                 PM_NOREMOVE | PM_NOYIELD);
  // The other controls wait for their paint as the log does while a run
  // holds the message loop: a path field that lost the focus to the
  // clicked button has had its background erased and would stay blank
  // until the run ends. Only what is invalid is painted.
  ::RedrawWindow(::GetParent(view_), nullptr, nullptr,
                 RDW_UPDATENOW | RDW_ALLCHILDREN);
}

RichLog::Run::Run(RichLog& log) : log_(log) {
  log_.in_run_ = true;
  log_.next_paint_ = {};  // the first line shows at once
  log_.SetRedraw(false);
}

RichLog::Run::~Run() {
  log_.in_run_ = false;
  log_.SetRedraw(true);
  log_.ShowNewestLine();
  ::RedrawWindow(log_.view_, nullptr, nullptr,
                 RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

}  // namespace zelwin32
