// A window's stored layout as plain data: the form's settings and its
// controls in their order of creation. The user32 window reads it from a
// resource; the text form is described in form_description.cpp.
#ifndef GUI_COMMON_FORM_DESCRIPTION_H_
#define GUI_COMMON_FORM_DESCRIPTION_H_

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gui/common/layout_rules.h"

namespace zelwindow {

enum class ControlKind { kLabel, kEdit, kButton, kRichEdit };

struct ControlDescription {
  std::string name;
  ControlKind kind = ControlKind::kLabel;
  Rect rect;  // in the client area, at 96 dpi
  AnchorEdges anchors;
  std::optional<int> tab_order;  // none: never takes the focus by Tab
  std::string text;              // UTF-8; a caption's "&" marks its key
  bool auto_size = false;        // sized to its one-line text
  bool word_wrap = false;
  bool fit_height = false;  // height fitted to the wrapped text once
  bool vertical_scroll_bar = false;
  std::string on_click;  // the click handler's name, bound by name
};

struct FormDescription {
  std::string class_name;
  std::string caption;  // UTF-8
  int left = 0;
  int top = 0;
  Size client;  // the client area the layout was made for, at 96 dpi
  std::string font_name;
  int font_height = 0;  // negative: the characters' height in pixels
  std::string icon;     // the icon resource's name
  std::vector<ControlDescription> controls;

  const ControlDescription* Find(std::string_view name) const;
};

class FormDescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the text form. Throws FormDescriptionError naming the line for
// anything it does not understand, so that a broken resource shows at
// once rather than as a control out of place.
FormDescription ParseFormDescription(std::string_view text);

}  // namespace zelwindow

#endif  // GUI_COMMON_FORM_DESCRIPTION_H_
