// The tests' reader of zelnettest's JSON lines: what it takes as a log line
// and what it refuses, so that a malformed line fails the test that reads
// it instead of passing as some other line.
#include "tests/support/json_line_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/expected_log.h"

namespace {

struct ReadCase {
  const char* name;
  std::string json;
  std::optional<zel_test::LogLine> line;  // nullopt: refused
};

const ReadCase kCases[] = {
    ReadCase{"Plain",
             R"({"text": "File created.", "indented": true, "error": false})",
             zel_test::LogLine{"File created.", true, false}},
    ReadCase{"WithTheStepsTime",
             R"({"text": "Block written.", "indented": true, )"
             R"("error": false, "elapsed_us": 1520})",
             zel_test::LogLine{"Block written.", true, false}},
    ReadCase{"FractionAndExponent",
             R"({"text": "", "indented": false, "error": true, )"
             R"("t": -0.5e+3})",
             zel_test::LogLine{"", false, true}},
    ReadCase{"EscapesAndAByteThatIsNoCharacter",
             R"({"text": "a\"b\\c\n\u001b\udcff\u00e9\/", )"
             R"("indented": false, "error": false})",
             zel_test::LogLine{"a\"b\\c\n\x1b\xff\xc3\xa9/", false, false}},
    ReadCase{"SummaryObject", R"({"summary": {"test": "write"}})",
             std::nullopt},
    ReadCase{"FlagAsString",
             R"({"text": "x", "indented": "true", "error": false})",
             std::nullopt},
    ReadCase{"FlagMissing", R"({"text": "x", "indented": true})", std::nullopt},
    ReadCase{"LeadingZero",
             R"({"text": "x", "indented": true, "error": false, )"
             R"("elapsed_us": 012})",
             std::nullopt},
    ReadCase{"FractionWithoutDigits",
             R"({"text": "x", "indented": true, "error": false, )"
             R"("elapsed_us": 1.})",
             std::nullopt},
    ReadCase{"UnknownEscape",
             R"({"text": "\x41", "indented": true, "error": false})",
             std::nullopt},
    ReadCase{"TrailingText",
             R"({"text": "x", "indented": true, "error": false} x)",
             std::nullopt}};

TEST(ParseJsonLineTest, ReadsLogLinesOnly) {
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zel_test::ParseJsonLine(c.json), c.line);
  }
}

}  // namespace
