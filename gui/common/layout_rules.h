// The rules of the main window's layout that every front end applies alike:
// anchors and their arithmetic, scaling for the screen's resolution, and the
// access key of a caption. Plain C++, so that the Qt window on Linux and the
// user32 window on Windows compute the same pixels.
#ifndef GUI_COMMON_LAYOUT_RULES_H_
#define GUI_COMMON_LAYOUT_RULES_H_

#include <string>
#include <string_view>

namespace zelwindow {

// Which edges of the client area a control keeps its distance to.
struct AnchorEdges {
  bool left = true;
  bool top = true;
  bool right = false;
  bool bottom = false;

  bool operator==(const AnchorEdges&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  bool operator==(const Rect&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;

  bool operator==(const Size&) const = default;
};

// The resolution the stored layout's pixels are given for.
inline constexpr int kDesignDpi = 96;

// Reads an anchors value such as "left,top,right"; blanks around the names
// are ignored, unknown names too. An empty value is the default, left and
// top.
AnchorEdges ParseAnchors(std::string_view text);

// The anchors as ParseAnchors reads them, in the order left, top, right,
// bottom ("left,top"); empty for none.
std::string AnchorNames(const AnchorEdges& edges);

// The control's rectangle for a client area of client_size, given its
// rectangle in the client area of design_size that the layout was made for.
// An anchored edge keeps its distance to the same edge of the client area; a
// control anchored on both sides of an axis stretches, one anchored on one
// side keeps its size, one anchored on neither stays where it is.
Rect AnchoredRect(const Rect& design_rect, const Size& design_size,
                  const AnchorEdges& edges, const Size& client_size);

// A layout length at the screen's resolution: value * dpi / 96, rounded to
// the nearest pixel (halves away from zero).
int Scaled(int value, int dpi);
Rect Scaled(const Rect& rect, int dpi);
Size Scaled(const Size& size, int dpi);

// The access key of a caption: the character after the first single "&",
// in upper case when it is an ASCII letter; 0 when there is none. "&&"
// stands for an ampersand and marks nothing.
char16_t AccessKey(std::u16string_view caption);

}  // namespace zelwindow

#endif  // GUI_COMMON_LAYOUT_RULES_H_
