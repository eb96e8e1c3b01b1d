// The line forms of the headless front end.
#include "cli/printer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/json_line_reader.h"

namespace {

std::string Printed(cli::OutputForm form, const std::u16string& text,
                    bool indented, bool error) {
  std::ostringstream out;
  cli::StreamSink sink(out, form);
  sink.AddLog(text, indented, error);
  return out.str();
}

TEST(PrinterTest, PlainShowsTheIndentAndNoColour) {
  EXPECT_EQ(Printed(cli::OutputForm::kPlain, u"Block written.", true, false),
            "    Block written.\n");
  EXPECT_EQ(Printed(cli::OutputForm::kPlain, u"Error 5: x", true, true),
            "    Error 5: x\n");
  EXPECT_EQ(Printed(cli::OutputForm::kPlain, u"", true, false), "    \n");
}

TEST(PrinterTest, ColourMarksOnlyErrorLinesRed) {
  EXPECT_EQ(Printed(cli::OutputForm::kColour, u"Error 5: x", true, true),
            "\x1b[31m    Error 5: x\x1b[0m\n");
  EXPECT_EQ(Printed(cli::OutputForm::kColour, u"File created.", true, false),
            "    File created.\n");
}

TEST(PrinterTest, JsonLinesEscapeAndEncodeAsUtf8) {
  EXPECT_EQ(
      Printed(cli::OutputForm::kJsonLines,
              u"Cannot open file \"C:\\x\\caf\u00E9\". a\r\nb\x01", true, true),
      "{\"text\": \"Cannot open file \\\"C:\\\\x\\\\caf\xC3\xA9\\\". "
      "a\\r\\nb\\u0001\", \"indented\": true, \"error\": true}\n");
  EXPECT_EQ(Printed(cli::OutputForm::kJsonLines, u"", false, false),
            "{\"text\": \"\", \"indented\": false, \"error\": false}\n");
}

TEST(PrinterTest, Utf8KeepsPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(cli::ToUtf8(u"\U0001F600\xD800."), "\xF0\x9F\x98\x80\xEF\xBF\xBD.");
}

// What a name may hold, how the text forms show it and how JSON keeps it.
struct ShownCase {
  std::string name;
  std::u16string text;
  std::string shown;  // the text forms, UTF-8
  std::string json;   // inside the JSON string
  friend void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }
};

class ShownTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownTest, TextFormsEscapeJsonKeepsTheExactText) {
  const ShownCase& c = GetParam();
  std::string shown;
  cli::AppendShown(shown, c.text);
  EXPECT_EQ(shown, c.shown);
  std::string json;
  cli::AppendJsonText(json, c.text);
  EXPECT_EQ(json, c.json);
  const std::optional<json_line::Line> read = json_line::ReadLine(
      Printed(cli::OutputForm::kJsonLines, c.text, true, false));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownTest,
    testing::Values(
        ShownCase{"Plain", u"Block written.", "Block written.",
                  "Block written."},
        ShownCase{"UncPathKeepsItsBackslashes", u"\\\\srv\\share\\dir",
                  "\\\\srv\\share\\dir", "\\\\\\\\srv\\\\share\\\\dir"},
        ShownCase{"LineFeedForgesNoLine",
                  u"/x\n    File size is consistent.\nx",
                  "/x\\x0A    File size is consistent.\\x0Ax",
                  "/x\\n    File size is consistent.\\nx"},
        ShownCase{"EscapeSequences", u"\x1b]0;title\a\x1b[2J\x1b[0m",
                  "\\x1B]0;title\\x07\\x1B[2J\\x1B[0m",
                  "\\u001b]0;title\\u0007\\u001b[2J\\u001b[0m"},
        ShownCase{"NulTabReturn", std::u16string(u"a\0b\tc\r", 6),
                  "a\\x00b\\x09c\\x0D", "a\\u0000b\\tc\\r"},
        ShownCase{"DeleteAndC1", u"\x7f\x80\x85\x9b\x9f",
                  "\\x7F\\x80\\x85\\x9B\\x9F",
                  "\\u007f\\u0080\\u0085\\u009b\\u009f"},
        ShownCase{"PrintableNeighboursOfC1", u"~\u00A0\u00E9",
                  "~\xC2\xA0\xC3\xA9", "~\xC2\xA0\xC3\xA9"},
        ShownCase{"RawBytesOfAName", u"caf\xDCE9/\xDC80\xDCFF",
                  "caf\\xE9/\\x80\\xFF", "caf\\udce9/\\udc80\\udcff"},
        ShownCase{"OtherLoneSurrogates", u"\xD800.\xDC10\xDBFF",
                  "\xEF\xBF\xBD.\xEF\xBF\xBD\xEF\xBF\xBD",
                  "\\ud800.\\udc10\\udbff"},
        ShownCase{"PairsAreCharacters", u"\U0001F600\xD800\xDCFF",
                  "\xF0\x9F\x98\x80\xF0\x90\x83\xBF",
                  "\xF0\x9F\x98\x80\xF0\x90\x83\xBF"},
        ShownCase{"QuotationMarks", u"\"x\"", "\"x\"", "\\\"x\\\""}),
    [](const testing::TestParamInfo<ShownCase>& info) {
      return info.param.name;
    });

// Whatever a name holds, the only escape sequences in the colour form are
// the colour's own, around the whole line.
TEST(PrinterTest, ColourFormWritesOnlyItsOwnEscapeSequences) {
  EXPECT_EQ(Printed(cli::OutputForm::kColour,
                    u"a\x1b[0m\x9b"
                    u"0mb",
                    true, true),
            "\x1b[31m    a\\x1B[0m\\x9B0mb\x1b[0m\n");
}

TEST(PrinterTest, JsonLineCarriesExtraMembersOfASubclass) {
  class Timed : public cli::LinePrinter {
   public:
    using cli::LinePrinter::LinePrinter;

    void AddLog(const std::u16string& text, bool indented,
                bool error) override {
      AddLine(text, indented, error, ", \"elapsed_us\": 7");
    }
  };
  struct Collect : cli::LineOutput {
    void Put(std::string_view lines) override { text.append(lines); }
    std::string text;
  } collect;
  Timed json(collect, cli::OutputForm::kJsonLines);
  json.AddLog(u"x", false, true);
  Timed plain(collect, cli::OutputForm::kPlain);
  plain.AddLog(u"y", false, false);
  EXPECT_EQ(collect.text,
            "{\"text\": \"x\", \"indented\": false, \"error\": true, "
            "\"elapsed_us\": 7}\ny\n");
}

}  // namespace
