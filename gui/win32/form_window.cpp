#include "gui/win32/form_window.h"

#include <richedit.h>

#include <algorithm>
#include <string>

#include "gui/win32/wide_text.h"

namespace zelwin32 {
namespace {

using zelwindow::ControlDescription;
using zelwindow::ControlKind;
using zelwindow::Rect;

struct ControlClass {
  const wchar_t* name;
  DWORD style;
  DWORD extended_style;
};

ControlClass ClassOf(const ControlDescription& control) {
  switch (control.kind) {
    case ControlKind::kLabel:
      // Labels show their text as it stands: an "&" marks no key there.
      return {
          L"STATIC",
          static_cast<DWORD>(SS_NOPREFIX |
                             (control.word_wrap ? SS_LEFT : SS_LEFTNOWORDWRAP)),
          0};
    case ControlKind::kEdit:
      return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::kButton:
      return {L"BUTTON", BS_PUSHBUTTON, 0};
    case ControlKind::kRichEdit:
      // No horizontal scrolling: long lines wrap at the view's width. A
      // vertical scroll bar that is not needed is hidden, not greyed.
      return {
          RICHEDIT_CLASSW,
          static_cast<DWORD>(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN |
                             (control.vertical_scroll_bar ? WS_VSCROLL : 0)),
          WS_EX_CLIENTEDGE};
  }
  return {L"STATIC", 0, 0};
}

// The size a text takes in the font: on one line, or wrapped at `width`.
SIZE TextExtent(HFONT font, const std::u16string& text, int width,
                bool wrapped) {
  const HDC dc = ::GetDC(nullptr);
  const HGDIOBJ old_font = ::SelectObject(dc, font);
  RECT bounds{0, 0, width, 0};
  const UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS |
                      (wrapped ? DT_WORDBREAK : DT_SINGLELINE);
  ::DrawTextW(dc, AsWide(text), static_cast<int>(text.size()), &bounds, format);
  ::SelectObject(dc, old_font);
  ::ReleaseDC(nullptr, dc);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// The control's rectangle once a label is fitted to its text: the stored
// sizes are those of the font the layout was made with, which the screen's
// resolution or the system may change.
Rect FittedRect(const ControlDescription& control, Rect rect, HFONT font) {
  if (control.auto_size) {
    const SIZE size = TextExtent(font, FromUtf8(control.text), 0, false);
    rect.width = size.cx;
    rect.height = size.cy;
  } else if (control.fit_height) {
    rect.height = TextExtent(font, FromUtf8(control.text), rect.width, true).cy;
  }
  return rect;
}

HFONT CreateLayoutFont(const zelwindow::FormDescription& form, int dpi) {
  const std::u16string name = FromUtf8(form.font_name);
  return ::CreateFontW(zelwindow::Scaled(form.font_height, dpi), 0, 0, 0,
                       FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, AsWide(name));
}

// Tab and Shift+Tab follow the windows' order among their siblings: the
// controls that take the focus are put there in the order of their tab
// numbers.
void OrderForTab(std::vector<FormControls::Control> controls) {
  std::erase_if(controls, [](const FormControls::Control& control) {
    return !control.description->tab_order;
  });
  std::stable_sort(
      controls.begin(), controls.end(), [](const auto& a, const auto& b) {
        return *a.description->tab_order < *b.description->tab_order;
      });
  for (const FormControls::Control& control : controls) {
    ::SetWindowPos(control.handle, HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

}  // namespace

int ScreenDpi() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : zelwindow::kDesignDpi;
}

zelwindow::FormDescription LoadFormDescription(HINSTANCE instance,
                                               const wchar_t* resource_name) {
  const HRSRC found = ::FindResourceW(instance, resource_name, RT_RCDATA);
  const HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (data == nullptr) {
    throw zelwindow::FormDescriptionError("the stored layout is missing");
  }
  return zelwindow::ParseFormDescription(std::string_view(
      static_cast<const char*>(data), ::SizeofResource(instance, found)));
}

FormControls::FormControls(HWND parent, const zelwindow::FormDescription& form,
                           int dpi)
    : font_(CreateLayoutFont(form, dpi)),
      design_client_(zelwindow::Scaled(form.client, dpi)) {
  const auto instance =
      reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  int id = kFirstControlId;
  for (const ControlDescription& description : form.controls) {
    const ControlClass window_class = ClassOf(description);
    const Rect rect = FittedRect(
        description, zelwindow::Scaled(description.rect, dpi), font_);
    const std::u16string text = FromUtf8(description.text);
    const DWORD style = WS_CHILD | WS_VISIBLE | window_class.style |
                        (description.tab_order ? WS_TABSTOP : 0);
    const HWND handle = ::CreateWindowExW(
        window_class.extended_style, window_class.name, AsWide(text), style,
        rect.left, rect.top, rect.width, rect.height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
    ::SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    controls_.push_back({&description, handle, rect});
  }
  OrderForTab(controls_);
}

FormControls::~FormControls() {
  for (const Control& control : controls_) ::DestroyWindow(control.handle);
  ::DeleteObject(font_);
}

HWND FormControls::Find(std::string_view name) const {
  for (const Control& control : controls_) {
    if (control.description->name == name) return control.handle;
  }
  return nullptr;
}

void FormControls::Apply(const zelwindow::Size& client_size) const {
  HDWP positions = ::BeginDeferWindowPos(static_cast<int>(controls_.size()));
  for (const Control& control : controls_) {
    const Rect rect =
        zelwindow::AnchoredRect(control.design_rect, design_client_,
                                control.description->anchors, client_size);
    if (positions) {
      positions = ::DeferWindowPos(positions, control.handle, nullptr,
                                   rect.left, rect.top, rect.width, rect.height,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (positions) ::EndDeferWindowPos(positions);
  // A wrapped label paints only the part that a resize uncovered: its old
  // lines, wrapped at the old width, would stay beside the new ones.
  for (const Control& control : controls_) {
    if (control.description->word_wrap) {
      ::InvalidateRect(control.handle, nullptr, TRUE);
    }
  }
}

}  // namespace zelwin32
