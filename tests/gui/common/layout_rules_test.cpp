// The layout and error-box rules that both windows apply.
#include "gui/common/layout_rules.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "gui/common/report_rules.h"
#include "tests/gui/common/rule_cases.h"

namespace zelwindow {
namespace {

constexpr Size kDesign{361, 334};

// Each case's input through the rule gives the case's output.
template <typename Case, std::size_t kCount, typename Rule>
void ExpectEachCase(const Case (&cases)[kCount], Rule rule) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rule(c.in), c.out);
  }
}

struct AnchorCase {
  const char* name;
  const char* anchors;
  Rect design;
  Size client;
  Rect expected;
};

void PrintTo(const AnchorCase& c, std::ostream* out) { *out << c.name; }

class AnchoredRectTest : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchoredRectTest, KeepsTheAnchoredDistances) {
  const AnchorCase& c = GetParam();
  EXPECT_EQ(AnchoredRect(c.design, kDesign, ParseAnchors(c.anchors), c.client),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnchoredRectTest,
    ::testing::Values(
        // The path field: stretches, 16 pixels to the right edge.
        AnchorCase{"left_right_wider",
                   "left,top,right",
                   {96, 12, 249, 21},
                   {461, 334},
                   {96, 12, 349, 21}},
        // Close: moves with the lower right corner.
        AnchorCase{"right_bottom_larger",
                   "right,bottom",
                   {272, 300, 75, 25},
                   {461, 434},
                   {372, 400, 75, 25}},
        // The log: stretches both ways.
        AnchorCase{"all_four_smaller",
                   "left,top,right,bottom",
                   {16, 112, 329, 177},
                   {241, 300},
                   {16, 112, 209, 143}},
        AnchorCase{"left_top_stays",
                   "left,top",
                   {16, 80, 75, 25},
                   {600, 500},
                   {16, 80, 75, 25}},
        AnchorCase{"none_given_is_left_top",
                   "",
                   {16, 80, 75, 25},
                   {600, 500},
                   {16, 80, 75, 25}},
        // Narrower than the fixed parts need: the width goes negative, as
        // the arithmetic says; no minimum is set.
        AnchorCase{"too_narrow",
                   "left,top,right",
                   {96, 12, 249, 21},
                   {100, 334},
                   {96, 12, -12, 21}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnchorsTest, ReadAndWrittenBack) {
  ExpectEachCase(rule_cases::kAnchors, [](const char* text) {
    return AnchorNames(ParseAnchors(text));
  });
}

TEST(ScaledTest, ByTheResolutionRoundedToNearest) {
  const std::tuple<int, int, int> cases[] = {
      {361, 96, 361},  {361, 120, 451},  // 451.25
      {369, 144, 554},                   // 553.5, halves away from zero
      {13, 192, 26},   {-11, 120, -14},  // -13.75
      {-11, 144, -17},                   // -16.5
      {0, 192, 0}};
  for (const auto& [value, dpi, expected] : cases) {
    EXPECT_EQ(Scaled(value, dpi), expected) << value << " at " << dpi;
  }
  EXPECT_EQ(Scaled(Rect{16, 40, 308, 26}, 144), (Rect{24, 60, 462, 39}));
}

TEST(AccessKeyTest, TheLetterAfterTheAmpersand) {
  const std::pair<const char16_t*, char16_t> cases[] = {
      {u"&Start test", u'S'}, {u"&Close", u'C'},    {u"&Test limit", u'T'},
      {u"s&top", u'T'},       {u"Network path", 0}, {u"Fish && &Chips", u'C'},
      {u"A && B", 0},         {u"trailing&", 0}};
  for (const auto& [caption, key] : cases) {
    EXPECT_EQ(AccessKey(caption), key);
  }
}

TEST(ReportRulesTest, ApplicationTitle) {
  ExpectEachCase(rule_cases::kApplicationTitles,
                 [](const char16_t* path) { return ApplicationTitle(path); });
}

TEST(ReportRulesTest, FullStopAfterACharacterAboveIt) {
  ExpectEachCase(rule_cases::kReportTexts,
                 [](const char16_t* message) { return ReportText(message); });
}

}  // namespace
}  // namespace zelwindow
