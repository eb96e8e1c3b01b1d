// zelnettest run as a process on folders whose names hold bytes a terminal
// would act on, and in locales of other character sets: the output stays
// UTF-8 and shows such bytes escaped.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/text_lines.h"
#include "tests/cli/zelnettest_process.h"
#include "tests/support/json_line_reader.h"
#include "tests/support/latin1_locale.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

// Bytes of a folder name that a terminal would act on. Shown escaped in
// the text forms, so the error lines stay two per file, the colour ends
// only where the program ends it, and no line is forged.
struct HostileNameCase {
  std::string name;
  std::string bytes;  // appended to a missing folder's name
  std::string shown;
  friend void PrintTo(const HostileNameCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class HostileNameTest : public CliTest,
                        public testing::WithParamInterface<HostileNameCase> {};

// Whether text holds a byte or UTF-8 sequence a terminal acts on: C0
// other than the line feed, DEL, or C1 (U+0080-U+009F, C2 80-C2 9F).
bool HoldsControls(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

TEST_P(HostileNameTest, TextFormsShowTheNameEscaped) {
  const std::string folder = Missing() + GetParam().bytes;
  const std::string shown = Missing() + GetParam().shown;
  const Outcome run = RunZelnettest({"--color=always", "write", folder});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = LinesBeforeFolder(run.out);
  ASSERT_EQ(lines.size(), 14u + kTextSummaryLines) << run.out;
  const std::string kRed = "\x1b[31m", kOff = "\x1b[0m";
  EXPECT_EQ(lines[6], kRed + "    Cannot open file \"" + shown +
                          "/zeltest0.txt\". No such file or directory" + kOff);
  EXPECT_EQ(lines[13], kRed + "    Cannot open file \"" + shown +
                           "/zeltest1.txt\". No such file or directory" + kOff);
  for (std::string line : lines) {
    if (line.rfind(kRed, 0) == 0 && line.size() >= kRed.size() + kOff.size() &&
        line.compare(line.size() - kOff.size(), kOff.size(), kOff) == 0) {
      line = line.substr(kRed.size(), line.size() - kRed.size() - kOff.size());
    }
    EXPECT_FALSE(HoldsControls(line)) << line;
  }
}

TEST_P(HostileNameTest, JsonKeepsTheExactName) {
  const std::string folder = Missing() + GetParam().bytes;
  const Outcome run = RunZelnettest({"--json", "write", folder});
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(HoldsControls(run.out));
  const std::vector<std::string> lines = LinesBeforeFolder(run.out);
  ASSERT_EQ(lines.size(), 14u + kJsonSummaryLines) << run.out;
  for (std::size_t i = 0; i < 14u; ++i) {
    EXPECT_TRUE(json_line::ReadLine(lines[i]).has_value()) << lines[i];
  }
  const std::optional<json_line::Line> cannot = json_line::ReadLine(lines[6]);
  ASSERT_TRUE(cannot.has_value());
  EXPECT_EQ(json_line::BytesOf(cannot->text),
            "Cannot open file \"" + folder +
                "/zeltest0.txt\". No such file or directory");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileNameTest,
    testing::Values(
        HostileNameCase{"ForgedLogLines", "\n    File size is consistent.\nx",
                        "\\x0A    File size is consistent.\\x0Ax"},
        HostileNameCase{"TitleAndClearScreen", "\x1b]0;owned\x07\x1b[2J",
                        "\\x1B]0;owned\\x07\\x1B[2J"},
        HostileNameCase{"EndsTheRedColour", "\x1b[0m", "\\x1B[0m"},
        HostileNameCase{"CarriageReturnAndTab", "\rx\ty", "\\x0Dx\\x09y"},
        HostileNameCase{"DeleteAndC1",
                        "\x7f\xc2\x9b"
                        "2J\xc2\x85",
                        "\\x7F\\x9B2J\\x85"},
        // Not UTF-8: each such byte travels as its own unit, and is shown
        // as the byte it is.
        HostileNameCase{"BytesThatAreNoCharacters",
                        "\xff\xfe"
                        "caf\xe9\xc2",
                        "\\xFF\\xFEcaf\\xE9\\xC2"},
        HostileNameCase{"PrintableTextStays", "[31m~\xc3\xa9\xc2\xa0",
                        "[31m~\xc3\xa9\xc2\xa0"}),
    [](const testing::TestParamInfo<HostileNameCase>& info) {
      return info.param.name;
    });

// The output is UTF-8 whatever the locale's character set: the name's
// bytes are read in that set, and a C1 control in it is shown escaped.
struct LocaleCase {
  std::string name;
  std::string locale;
  std::string bytes;  // the name's last part in the locale's set
  friend void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class LocaleTest : public CliTest,
                   public testing::WithParamInterface<LocaleCase> {
 protected:
  // A Latin-1 locale of the test's own, as few machines have one built.
  static void SetUpTestSuite() {
    char templ[] = "/tmp/zelcli-locales-XXXXXX";
    if (::mkdtemp(templ) == nullptr) return;
    locales_ = templ;
    latin1_ready_ = zel_test::BuildLatin1Locale(locales_, "en_US.ISO-8859-1");
  }
  static void TearDownTestSuite() {
    if (!locales_.empty()) fs::remove_all(locales_);
  }
  static inline std::string locales_;
  static inline bool latin1_ready_ = false;
};

TEST_P(LocaleTest, OutputIsUtf8) {
  const bool latin1 = GetParam().locale == "en_US.ISO-8859-1";
  if (latin1 && !latin1_ready_) {
    GTEST_SKIP() << "localedef could not build a Latin-1 locale (package "
                    "locales missing?)";
  }
  const std::string folder = Missing() + GetParam().bytes;
  const Outcome run =
      RunZelnettest({"write", folder}, Stdout::kPipe,
                    {"LC_ALL=" + GetParam().locale, "LOCPATH=" + locales_});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = LinesBeforeFolder(run.out);
  ASSERT_EQ(lines.size(), 14u + kTextSummaryLines) << run.out;
  EXPECT_EQ(lines[6], "    Cannot open file \"" + Missing() +
                          "/caf\xC3\xA9\\x85/zeltest0.txt\". No such file or "
                          "directory");
  EXPECT_EQ(run.out.find("\xE9/"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleTest,
    testing::Values(LocaleCase{"Utf8", "C.UTF-8", "/caf\xC3\xA9\xC2\x85"},
                    LocaleCase{"PlainC", "C", "/caf\xC3\xA9\xC2\x85"},
                    LocaleCase{"Latin1", "en_US.ISO-8859-1", "/caf\xE9\x85"}),
    [](const testing::TestParamInfo<LocaleCase>& info) {
      return info.param.name;
    });

}  // namespace
}  // namespace cli_test
