#include "window/form_layout.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QVariant>
#include <QWidget>

namespace zelwindow {
namespace {

// The property, set in the stored layout, that names a control's anchors.
constexpr char kAnchorsProperty[] = "anchors";

constexpr char kAutoSizeProperty[] = "autoSize";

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

AnchorEdges ParseAnchors(const QString& text) {
  const QStringList names = text.split(',', Qt::SkipEmptyParts);
  if (names.isEmpty()) return AnchorEdges();
  AnchorEdges edges{false, false, false, false};
  for (const QString& raw : names) {
    const QString name = raw.trimmed();
    if (name == QLatin1String("left")) edges.left = true;
    if (name == QLatin1String("top")) edges.top = true;
    if (name == QLatin1String("right")) edges.right = true;
    if (name == QLatin1String("bottom")) edges.bottom = true;
  }
  return edges;
}

QRect AnchoredRect(const QRect& design_rect, const QSize& design_size,
                   const AnchorEdges& edges, const QSize& client_size) {
  const auto [x, width] =
      AnchoredSpan(design_rect.x(), design_rect.width(), design_size.width(),
                   edges.left, edges.right, client_size.width());
  const auto [y, height] =
      AnchoredSpan(design_rect.y(), design_rect.height(), design_size.height(),
                   edges.top, edges.bottom, client_size.height());
  return QRect(x, y, width, height);
}

void FitAutoSizeLabels(QWidget* form) {
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (label->property(kAutoSizeProperty).toBool()) label->adjustSize();
  }
}

FormAnchors::FormAnchors(QWidget* form)
    : QObject(form), design_size_(form->size()) {
  for (QWidget* child :
       form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QVariant anchors = child->property(kAnchorsProperty);
    if (!anchors.isValid()) continue;
    controls_.append(
        {child, child->geometry(), ParseAnchors(anchors.toString())});
  }
  form->installEventFilter(this);
}

bool FormAnchors::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == parent()) {
    Apply(static_cast<QResizeEvent*>(event)->size());
  }
  return false;
}

void FormAnchors::Apply(const QSize& client_size) {
  for (const Control& control : controls_) {
    control.widget->setGeometry(AnchoredRect(control.design_rect, design_size_,
                                             control.edges, client_size));
  }
}

}  // namespace zelwindow
