#include "gui/qt/form_layout.h"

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

}  // namespace

AnchorEdges ParseAnchors(const QString& text) {
  return ParseAnchors(std::string_view(text.toStdString()));
}

QRect AnchoredRect(const QRect& design_rect, const QSize& design_size,
                   const AnchorEdges& edges, const QSize& client_size) {
  const Rect rect =
      AnchoredRect(Rect{design_rect.x(), design_rect.y(), design_rect.width(),
                        design_rect.height()},
                   Size{design_size.width(), design_size.height()}, edges,
                   Size{client_size.width(), client_size.height()});
  return QRect(rect.left, rect.top, rect.width, rect.height);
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
