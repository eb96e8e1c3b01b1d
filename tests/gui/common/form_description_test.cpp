// The reader of a stored layout's text form.
#include "gui/common/form_description.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zelwindow {
namespace {

TEST(FormDescriptionTest, ReadsFormAndControls) {
  const FormDescription form = ParseFormDescription(
      "# a comment\n"
      "form TfrmMain\r\n"
      "  caption \"ZEL network test\"\n"
      "  position 66 116\n"
      "  client 361 334\n"
      "  font \"MS Sans Serif\" -11\n"
      "  icon MAINICON\n"
      "\n"
      "control edtNetworkPath edit\n"
      "  rect 96 12 249 21\n"
      "  anchors left,top,right\n"
      "  tab 1\n"
      "  text \"\\\\\"\n"
      "control TntLabel1 label\n"
      "  text \"a \\\"\n"
      "  autosize\n"
      "  wordwrap\n"
      "  fitheight\n"
      "control TntButton1 button\n"
      "  text \"&Start test\"\n"
      "  onclick TntButton1Click\n"
      "control mmLog richedit\n"
      "  vscroll\n");
  EXPECT_EQ(form.class_name, "TfrmMain");
  EXPECT_EQ(form.caption, "ZEL network test");
  EXPECT_EQ(form.left, 66);
  EXPECT_EQ(form.top, 116);
  EXPECT_EQ(form.client, (Size{361, 334}));
  EXPECT_EQ(form.font_name, "MS Sans Serif");
  EXPECT_EQ(form.font_height, -11);
  EXPECT_EQ(form.icon, "MAINICON");
  ASSERT_EQ(form.controls.size(), 4u);
  const ControlDescription& path = form.controls[0];
  EXPECT_EQ(path.kind, ControlKind::kEdit);
  EXPECT_EQ(path.rect, (Rect{96, 12, 249, 21}));
  EXPECT_EQ(AnchorNames(path.anchors), "left,top,right");
  EXPECT_EQ(path.tab_order, 1);
  EXPECT_EQ(path.text, "\\\\");  // as it stands: two backslashes
  const ControlDescription& label = form.controls[1];
  EXPECT_EQ(label.text, "a \\");
  EXPECT_FALSE(label.tab_order);
  EXPECT_TRUE(label.auto_size && label.word_wrap && label.fit_height);
  EXPECT_EQ(AnchorNames(label.anchors), "left,top");  // the default
  EXPECT_EQ(form.controls[2].on_click, "TntButton1Click");
  EXPECT_EQ(form.controls[3].kind, ControlKind::kRichEdit);
  EXPECT_TRUE(form.controls[3].vertical_scroll_bar);
  EXPECT_EQ(form.Find("mmLog"), &form.controls[3]);
  EXPECT_EQ(form.Find("nothing"), nullptr);
}

struct BrokenCase {
  const char* name;
  const char* text;
  const char* message;
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class BrokenLayoutTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenLayoutTest, NamesTheLine) {
  try {
    ParseFormDescription(GetParam().text);
    FAIL() << "no error";
  } catch (const FormDescriptionError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenLayoutTest,
    ::testing::Values(
        BrokenCase{"empty", "", "layout: no form line"},
        BrokenCase{"setting_first", "caption \"x\"\nform F\n",
                   "layout line 1: settings before the form line"},
        BrokenCase{"unknown_kind", "form F\ncontrol a slider\n",
                   "layout line 2: unknown kind of control: slider"},
        BrokenCase{"not_a_number", "form F\nposition 66 x\n",
                   "layout line 2: not a number: x"},
        BrokenCase{"open_quote", "form F\ncaption \"ZEL\n",
                   "layout line 2: the text has no closing quote"},
        BrokenCase{"extra_word", "form F\nclient 1 2 3\n",
                   "layout line 2: unexpected: 3"},
        BrokenCase{"twice", "form F\ncontrol a label\ncontrol a edit\n",
                   "layout line 3: a second a"},
        BrokenCase{"unknown_setting", "form F\ncontrol a label\n  colour red\n",
                   "layout line 3: unknown control setting: colour"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelwindow
