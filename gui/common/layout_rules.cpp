#include "gui/common/layout_rules.h"

#include <cstdlib>
#include <utility>

namespace zelwindow {
namespace {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// One axis of AnchoredRect: the start and length of a control along an axis
// for a client extent of `extent`, laid out for `design_extent`.
std::pair<int, int> AnchoredSpan(int start, int length, int design_extent,
                                 bool near, bool far, int extent) {
  const int far_gap = design_extent - (start + length);
  if (near && far) return {start, extent - far_gap - start};
  if (far) return {extent - far_gap - length, length};
  return {start, length};
}

}  // namespace

AnchorEdges ParseAnchors(std::string_view text) {
  if (Trimmed(text).empty()) return AnchorEdges();
  AnchorEdges edges{false, false, false, false};
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view name = Trimmed(text.substr(0, comma));
    if (name == "left") edges.left = true;
    if (name == "top") edges.top = true;
    if (name == "right") edges.right = true;
    if (name == "bottom") edges.bottom = true;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return edges;
}

std::string AnchorNames(const AnchorEdges& edges) {
  std::string names;
  const std::pair<bool, const char*> all[] = {{edges.left, "left"},
                                              {edges.top, "top"},
                                              {edges.right, "right"},
                                              {edges.bottom, "bottom"}};
  for (const auto& [set, name] : all) {
    if (!set) continue;
    if (!names.empty()) names += ',';
    names += name;
  }
  return names;
}

Rect AnchoredRect(const Rect& design_rect, const Size& design_size,
                  const AnchorEdges& edges, const Size& client_size) {
  const auto [left, width] =
      AnchoredSpan(design_rect.left, design_rect.width, design_size.width,
                   edges.left, edges.right, client_size.width);
  const auto [top, height] =
      AnchoredSpan(design_rect.top, design_rect.height, design_size.height,
                   edges.top, edges.bottom, client_size.height);
  return {left, top, width, height};
}

int Scaled(int value, int dpi) {
  const long long product = static_cast<long long>(value) * dpi;
  const long long half = kDesignDpi / 2;
  const long long rounded = product >= 0 ? (product + half) / kDesignDpi
                                         : -((-product + half) / kDesignDpi);
  return static_cast<int>(rounded);
}

Rect Scaled(const Rect& rect, int dpi) {
  return {Scaled(rect.left, dpi), Scaled(rect.top, dpi),
          Scaled(rect.width, dpi), Scaled(rect.height, dpi)};
}

Size Scaled(const Size& size, int dpi) {
  return {Scaled(size.width, dpi), Scaled(size.height, dpi)};
}

char16_t AccessKey(std::u16string_view caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    const char16_t key = caption[i + 1];
    if (key == u'&') {
      ++i;  // an ampersand shown as itself
      continue;
    }
    return (key >= u'a' && key <= u'z') ? key - u'a' + u'A' : key;
  }
  return 0;
}

}  // namespace zelwindow
