// The error line, the trimming of system texts and the path normalisation.
#include "netwrite/log_lines.h"

#include <gtest/gtest.h>

#include "fake_file_api.h"
#include "netwrite/run_steps.h"
#include "recording_sink.h"

namespace netwrite_test {
namespace {

struct TrimCase {
  const char* raw;
  const char* trimmed;
  friend void PrintTo(const TrimCase& c, std::ostream* out) {
    *out << testing::PrintToString(std::string(c.raw));
  }
};

class TrimSystemTextTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimSystemTextTest, RemovesTrailingBlanksControlsAndFullStops) {
  EXPECT_EQ(netwrite::TrimSystemText(GetParam().raw), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimSystemTextTest,
    testing::Values(
        TrimCase{"Access is denied.\r\n", "Access is denied"},
        TrimCase{"Two. Sentences.. \t.\r\n", "Two. Sentences"},
        TrimCase{"Line one.\r\nLine two.\r\n", "Line one.\r\nLine two"},
        TrimCase{"Insert %1.\r\n", "Insert %1"}, TrimCase{"...\r\n  ", ""},
        TrimCase{"", ""},
        // Bytes of 0x80 and above end a multibyte character and stay.
        TrimCase{"Fehler \xE4\xA0.", "Fehler \xE4\xA0"},
        TrimCase{"\x85\x20", "\x85"}));

TEST(ErrorLineTest, FormsCodeAndText) {
  EXPECT_EQ(netwrite::ErrorLineText(5, "Access is denied"),
            "Error 5: Access is denied");
  // A code with its top bit set is a negative number.
  EXPECT_EQ(
      netwrite::ErrorLineText(static_cast<std::int32_t>(0x80070005u), "x"),
      "Error -2147024891: x");
  // A per-cent sign in the text is copied, not interpreted.
  EXPECT_EQ(netwrite::ErrorLineText(1, "100%d %s done"),
            "Error 1: 100%d %s done");
}

TEST(ErrorLineTest, IsLoggedIndentedAndRedWithTheTrimmedSystemText) {
  FakeFileApi api;
  api.messages[7] = "Broken.\r\n";
  api.messages[8] = "First line.\r\nSecond line.\r\n";
  RecordingSink sink;
  netwrite::RunLog log(sink, api);
  log.Error(7);
  log.Error(317);  // no system text
  log.Error(8);
  const std::vector<Line> expected = {
      Red("Error 7: Broken"), Red("Error 317: "),
      Red("Error 8: First line.\r\nSecond line")};
  EXPECT_EQ(sink.lines, expected);
}

TEST(OpenFailureMessageTest, NamesTheFullPathAndTheText) {
  EXPECT_EQ(netwrite::OpenFailureMessage("C:\\a b\\zeltest0.txt", "Gone"),
            "Cannot open file \"C:\\a b\\zeltest0.txt\". Gone");
}

struct PathCase {
  std::u16string typed;
  std::string network_path;
  friend void PrintTo(const PathCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.network_path);
  }
};

class NetworkPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(NetworkPathTest, EndsInExactlyOneAddedBackslash) {
  FakeFileApi api;
  EXPECT_EQ(netwrite::NetworkPath(api, GetParam().typed),
            GetParam().network_path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkPathTest,
    testing::Values(PathCase{u"", "\\"}, PathCase{u"\\\\", "\\\\"},
                    PathCase{u"\\\\srv\\share", "\\\\srv\\share\\"},
                    PathCase{u"\\\\srv\\share\\", "\\\\srv\\share\\"},
                    PathCase{u"dir/", "dir/\\"},
                    PathCase{u" spaced ", " spaced \\"},
                    // The last byte counts, not the last character.
                    PathCase{u"dir\u30BD", "dir\x83\x5C"},
                    // Characters the character set lacks arrive replaced.
                    PathCase{u"caf\u00E9", "caf?\\"}));

TEST(TestFileNameTest, JoinsPathNameAndIndex) {
  EXPECT_EQ(netwrite::TestFileName("\\\\", 0), "\\\\zeltest0.txt");
  EXPECT_EQ(netwrite::TestFileName("x\\", 1), "x\\zeltest1.txt");
}

}  // namespace
}  // namespace netwrite_test
