// The two windows must look and behave alike control by control: the Qt
// window's stored layout (gui/qt/uMain.ui) and the Windows window's
// (gui/win32/uMain.layout) are read here and compared. What is compared
// is what a user meets (places, texts, anchors, tab order, access keys),
// not how each toolkit names its classes.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/common/form_description.h"
#include "gui/common/layout_rules.h"

namespace zelwindow {

void PrintTo(const Rect& rect, std::ostream* out) {
  *out << rect.left << ',' << rect.top << ' ' << rect.width << 'x'
       << rect.height;
}

namespace {

// One widget of a .ui file: its class and the properties this test reads.
struct UiWidget {
  QString class_name;
  QString name;
  Rect rect;
  QMap<QString, QString> values;  // text, anchors, wordWrap, ...
};

struct UiForm {
  UiWidget form;
  QString font_family;
  int font_points = 0;
  int left = 0;
  int top = 0;
  std::vector<UiWidget> controls;  // in the file's order
  QStringList tab_stops;
};

// Reads the value of a <property>: a rect or point into `widget.rect`, a
// font into the form, anything else as text under the property's name.
void ReadProperty(QXmlStreamReader& xml, const QString& property,
                  UiWidget& widget, UiForm& ui) {
  while (xml.readNextStartElement()) {
    const QString kind = xml.name().toString();
    if (kind == "rect" || kind == "point" || kind == "font") {
      while (xml.readNextStartElement()) {
        const QString part = xml.name().toString();
        const QString text = xml.readElementText();
        if (part == "x") widget.rect.left = text.toInt();
        if (part == "y") widget.rect.top = text.toInt();
        if (part == "width") widget.rect.width = text.toInt();
        if (part == "height") widget.rect.height = text.toInt();
        if (part == "family") ui.font_family = text;
        if (part == "pointsize") ui.font_points = text.toInt();
      }
      if (kind == "point") {  // the stored place on the screen
        ui.left = widget.rect.left;
        ui.top = widget.rect.top;
      }
    } else {
      widget.values[property] =
          xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
  }
}

void ReadWidget(QXmlStreamReader& xml, UiWidget& widget, UiForm& ui) {
  widget.class_name = xml.attributes().value("class").toString();
  widget.name = xml.attributes().value("name").toString();
  while (xml.readNextStartElement()) {
    if (xml.name() == QLatin1String("property")) {
      const QString property = xml.attributes().value("name").toString();
      // The form's stored place must not overwrite its geometry's size.
      UiWidget place;
      ReadProperty(xml, property, property == "storedPosition" ? place : widget,
                   ui);
    } else if (xml.name() == QLatin1String("widget")) {
      ui.controls.emplace_back();
      ReadWidget(xml, ui.controls.back(), ui);
    } else {
      xml.skipCurrentElement();
    }
  }
}

UiForm ReadUi(const char* path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(path);
  QXmlStreamReader xml(&file);
  UiForm ui;
  xml.readNextStartElement();  // <ui>
  while (xml.readNextStartElement()) {
    if (xml.name() == QLatin1String("widget")) {
      ReadWidget(xml, ui.form, ui);
    } else if (xml.name() == QLatin1String("tabstops")) {
      while (xml.readNextStartElement()) ui.tab_stops << xml.readElementText();
    } else {
      xml.skipCurrentElement();
    }
  }
  if (xml.hasError()) throw std::runtime_error(xml.errorString().toStdString());
  return ui;
}

FormDescription ReadWin32Layout(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return ParseFormDescription(text.str());
}

// The kind of control a Qt class is, by what it is to a user.
std::optional<ControlKind> KindOf(const QString& qt_class) {
  if (qt_class == "QLabel") return ControlKind::kLabel;
  if (qt_class == "QLineEdit") return ControlKind::kEdit;
  if (qt_class == "QPushButton") return ControlKind::kButton;
  if (qt_class.endsWith("TextEdit")) return ControlKind::kRichEdit;
  return std::nullopt;
}

class LayoutAgreementTest : public ::testing::Test {
 protected:
  const UiForm qt_ = ReadUi(ZEL_QT_LAYOUT);
  const FormDescription win32_ = ReadWin32Layout(ZEL_WIN32_LAYOUT);
};

TEST_F(LayoutAgreementTest, SameWindowSettings) {
  EXPECT_EQ(qt_.form.values["windowTitle"].toStdString(), win32_.caption);
  EXPECT_EQ(qt_.left, win32_.left);
  EXPECT_EQ(qt_.top, win32_.top);
  EXPECT_EQ((Size{qt_.form.rect.width, qt_.form.rect.height}), win32_.client);
  EXPECT_EQ(qt_.font_family.toStdString(), win32_.font_name);
  // Points at 96 dpi from the characters' height in pixels.
  EXPECT_EQ(qt_.font_points,
            static_cast<int>(std::floor(-win32_.font_height * 72.0 / 96)));
}

TEST_F(LayoutAgreementTest, SameControlsInTheSameOrder) {
  std::vector<std::string> qt_names;
  for (const UiWidget& control : qt_.controls) {
    qt_names.push_back(control.name.toStdString());
  }
  std::vector<std::string> win32_names;
  for (const ControlDescription& control : win32_.controls) {
    win32_names.push_back(control.name);
  }
  EXPECT_EQ(qt_names, win32_names);
  EXPECT_EQ(win32_names.size(), 7u);
}

TEST_F(LayoutAgreementTest, EachControlAlike) {
  for (const UiWidget& qt : qt_.controls) {
    SCOPED_TRACE(qt.name.toStdString());
    const ControlDescription* win32 = win32_.Find(qt.name.toStdString());
    ASSERT_NE(win32, nullptr);
    EXPECT_EQ(KindOf(qt.class_name), win32->kind)
        << qt.class_name.toStdString();
    EXPECT_EQ(qt.rect, win32->rect);
    EXPECT_EQ(qt.values.value("text").toStdString(), win32->text);
    EXPECT_EQ(
        AnchorNames(ParseAnchors(qt.values.value("anchors").toStdString())),
        AnchorNames(win32->anchors));
    EXPECT_EQ(qt.values.value("wordWrap") == "true", win32->word_wrap);
    EXPECT_EQ(qt.values.value("autoSize") == "true", win32->auto_size);
    if (win32->kind == ControlKind::kButton) {
      EXPECT_NE(AccessKey(qt.values.value("text").toStdU16String()), 0);
    }
    EXPECT_EQ(
        AccessKey(qt.values.value("text").toStdU16String()),
        AccessKey(std::u16string(win32->text.begin(), win32->text.end())));
    if (win32->kind == ControlKind::kRichEdit) {
      EXPECT_EQ(qt.values.value("verticalScrollBarPolicy") !=
                    "Qt::ScrollBarAlwaysOff",
                win32->vertical_scroll_bar);
    }
  }
}

TEST_F(LayoutAgreementTest, SameTabOrder) {
  std::vector<const ControlDescription*> stops;
  for (const ControlDescription& control : win32_.controls) {
    if (control.tab_order) stops.push_back(&control);
  }
  std::stable_sort(stops.begin(), stops.end(), [](auto* a, auto* b) {
    return *a->tab_order < *b->tab_order;
  });
  QStringList win32_order;
  for (const ControlDescription* control : stops) {
    win32_order << QString::fromStdString(control->name);
  }
  EXPECT_EQ(qt_.tab_stops.join(',').toStdString(),
            win32_order.join(',').toStdString());
}

TEST_F(LayoutAgreementTest, OnlyButtonsAreBoundToHandlersAndAllOfThem) {
  for (const ControlDescription& control : win32_.controls) {
    EXPECT_EQ(control.kind == ControlKind::kButton, !control.on_click.empty())
        << control.name;
    if (!control.on_click.empty()) {
      EXPECT_EQ(control.on_click, control.name + "Click");
    }
  }
}

}  // namespace
}  // namespace zelwindow
