// The settings of a stored layout that Qt has no property for, read from
// dynamic properties of the controls.
//
// Anchors: each control names the edges of the client area it keeps its
// distance to, in its "anchors" property ("left,top,right" and so on). A
// control anchored on both sides of an axis stretches with the form; one
// anchored on one side keeps its size. Distances are those of the client
// area the layout was made for.
#ifndef GUI_QT_FORM_LAYOUT_H_
#define GUI_QT_FORM_LAYOUT_H_

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include "gui/common/layout_rules.h"

class QWidget;

namespace zelwindow {

// Reads an "anchors" value such as "left,top,right" (ParseAnchors of
// layout_rules.h). An empty or missing value is the default, left and top.
AnchorEdges ParseAnchors(const QString& text);

// AnchoredRect of layout_rules.h in Qt's types.
QRect AnchoredRect(const QRect& design_rect, const QSize& design_size,
                   const AnchorEdges& edges, const QSize& client_size);

// Sizes each label whose "autoSize" property is set to its text in the font
// at hand, keeping its top left corner: the stored size is the text's size
// in the font the layout was made with, which another system may lack.
void FitAutoSizeLabels(QWidget* form);

// Keeps the anchored controls of a form in place while it is resized. It
// takes the form's size and the controls' geometries at construction as the
// layout's design, so it is to be made right after the layout is loaded.
class FormAnchors : public QObject {
 public:
  explicit FormAnchors(QWidget* form);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Control {
    QWidget* widget;
    QRect design_rect;
    AnchorEdges edges;
  };

  void Apply(const QSize& client_size);

  QSize design_size_;
  QVector<Control> controls_;
};

}  // namespace zelwindow

#endif  // GUI_QT_FORM_LAYOUT_H_
