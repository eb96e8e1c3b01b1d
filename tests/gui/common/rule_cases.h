// The cases of the rules both windows apply to text, in one table a rule:
// the rules' own tests run them, and the Qt window's tests run them again
// through its QString forms of the same rules.
#ifndef TESTS_GUI_COMMON_RULE_CASES_H_
#define TESTS_GUI_COMMON_RULE_CASES_H_

namespace rule_cases {

// A rule's input and the output it must give.
template <typename Char>
struct TextCase {
  const char* name;
  const Char* in;
  const Char* out;
};

// An "anchors" value and the edges it names, written back in the order
// left, top, right, bottom.
inline constexpr TextCase<char> kAnchors[] = {
    {"none given", "", "left,top"},
    {"all four", "left,top,right,bottom", "left,top,right,bottom"},
    {"right and bottom only", "right,bottom", "right,bottom"},
    {"blanks around names", " left , right ", "left,right"},
    {"unknown name skipped", "bottom,unknown,top", "top,bottom"}};

// An executable's path and the title of its error box.
inline constexpr TextCase<char16_t> kApplicationTitles[] = {
    {"plain name", u"ZELNetworkTest", u"Zelnetworktest"},
    {"Linux folder", u"/usr/bin/ZELNetworkTest", u"Zelnetworktest"},
    {"Windows folder and extension", u"C:\\Tools\\ZELNetworkTest.exe",
     u"Zelnetworktest"},
    {"cut at the first full stop", u"/opt/zel.net.exe", u"zel"},
    {"first character as it is", u"aBC", u"abc"},
    {"one character", u"Z", u"Z"},
    {"full stop first", u"/bin/.hidden", u""}};

// An exception's message and the text of its error box.
inline constexpr TextCase<char16_t> kReportTexts[] = {
    {"letter at the end", u"RichEdit line insertion error",
     u"RichEdit line insertion error."},
    {"full stop at the end", u"Done.", u"Done."},
    {"code below the full stop", u"Really!", u"Really!"},
    {"closing bracket, below too", u"(x)", u"(x)"},
    {"slash, just above", u"a/", u"a/."},
    {"digit", u"Error 5", u"Error 5."},
    {"empty", u"", u""}};

}  // namespace rule_cases

#endif  // TESTS_GUI_COMMON_RULE_CASES_H_
