// The controls of a window built from a stored layout, at the screen's
// resolution: created in the layout's order (which is the tab order for
// those that take the focus), in the layout's font, and kept at their
// anchored places while the window is resized.
#ifndef GUI_WIN32_FORM_WINDOW_H_
#define GUI_WIN32_FORM_WINDOW_H_

#include <windows.h>

#include <string_view>
#include <vector>

#include "gui/common/form_description.h"
#include "gui/common/layout_rules.h"

namespace zelwin32 {

// Control ids start here, so that no control is IDOK (1) or IDCANCEL (2),
// which the dialog keyboard handling sends for Enter and Esc.
inline constexpr int kFirstControlId = 100;

// The resolution of the screen the window opens on (96 at 100 %).
int ScreenDpi();

// The stored layout in the program's RCDATA resource of that name.
zelwindow::FormDescription LoadFormDescription(HINSTANCE instance,
                                               const wchar_t* resource_name);

class FormControls {
 public:
  struct Control {
    const zelwindow::ControlDescription* description;
    HWND handle;
    zelwindow::Rect design_rect;  // at the screen's resolution, fitted
  };

  // Creates the controls of `form` in `parent`, scaled for dpi. `form` must
  // outlive this object. The rich edit's library must be loaded already.
  FormControls(HWND parent, const zelwindow::FormDescription& form, int dpi);
  ~FormControls();
  FormControls(const FormControls&) = delete;
  FormControls& operator=(const FormControls&) = delete;

  // The control of that name; nullptr when the layout has none.
  HWND Find(std::string_view name) const;
  const std::vector<Control>& controls() const { return controls_; }

  // Places every control for a client area of that size.
  void Apply(const zelwindow::Size& client_size) const;

  // The client area the layout was made for, at the screen's resolution.
  zelwindow::Size design_client() const { return design_client_; }

 private:
  HFONT font_;
  zelwindow::Size design_client_;
  std::vector<Control> controls_;
};

}  // namespace zelwin32

#endif  // GUI_WIN32_FORM_WINDOW_H_
