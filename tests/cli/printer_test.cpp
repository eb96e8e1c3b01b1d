// The line forms of the headless front end.
#include "cli/printer.h"

#include <gtest/gtest.h>

#include <sstream>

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

TEST(PrinterTest, RemembersWhetherAnErrorLineWasLogged) {
  std::ostringstream out;
  cli::StreamSink sink(out, cli::OutputForm::kPlain);
  sink.AddLog(u"File created.", true, false);
  EXPECT_FALSE(sink.logged_error());
  sink.AddLog(u"Error 2: x", true, true);
  sink.AddLog(u"", false, false);
  EXPECT_TRUE(sink.logged_error());
}

}  // namespace
