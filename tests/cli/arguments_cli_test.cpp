// zelnettest run as a process: its command line, the usage errors it
// refuses with status 2, and its help.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/text_lines.h"
#include "tests/cli/zelnettest_process.h"
#include "tests/support/child_process.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

TEST_F(CliTest, UsageErrorsExitTwoWithAMessage) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"write"},
                                             {"copy", "x"},
                                             {"write", "a", "b"},
                                             {"--color=purple", "write", "x"},
                                             {"--verbose", "write", "x"},
                                             // An unset shell variable:
                                             // never the root folder.
                                             {"write", ""},
                                             {"limit", ""},
                                             {"--json", "limit", "", "x"},
                                             // No chart rather than one
                                             // whose name was lost.
                                             {"--plot", "", "write", "x"},
                                             {"--plot=", "write", "x"},
                                             // The wait is verify's only.
                                             {"--settle", "20s", "write", "x"},
                                             {"--settle=20s", "limit", "x"},
                                             {"--settle=20x", "verify", "x"},
                                             {"verify", "x", "--settle"},
                                             // Verify's buffers are always
                                             // aligned.
                                             {"--aligned", "verify", "x"},
                                             // A hostile word is quoted
                                             // escaped on standard error.
                                             {"\x1b]0;owned\x07", "x"},
                                             {"--\x1b[2J", "write", "x"},
                                             {"--color=\x9b"
                                              "0m",
                                              "write", "x"}}) {
    const Outcome run = RunZelnettest(args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("zelnettest: "), std::string::npos);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\xc2\x9b"), std::string::npos) << run.err;
  }
  EXPECT_EQ(RunZelnettest({"write", ""}).err,
            "zelnettest: FOLDER is empty\n"
            "Try 'zelnettest --help' for more information.\n");
  EXPECT_EQ(RunZelnettest({"--plot", "", "write", "x"}).err,
            "zelnettest: the chart FILE is empty\n"
            "Try 'zelnettest --help' for more information.\n");
  EXPECT_EQ(RunZelnettest({"--settle=-5s", "verify", "x"}).err,
            "zelnettest: invalid --settle DURATION '-5s' (a whole number "
            "with ms, s, m or h, at most 24h)\n"
            "Try 'zelnettest --help' for more information.\n");
  EXPECT_EQ(RunZelnettest({"--aligned", "verify", "x"}).err,
            "zelnettest: --aligned is for the write and limit tests; verify "
            "always writes from aligned buffers\n"
            "Try 'zelnettest --help' for more information.\n");
}

// A folder with a blank, not quoted, arrives as several operands: the
// message shows the command as given, options in their places, with the
// folder quoted, so that it can be copied and run.
struct OperandsCase {
  const char* name;
  std::vector<std::string> args;
  std::string suggested;  // after "must be quoted: "
  // The arguments a shell makes of the suggestion; empty when the shown
  // command differs on purpose (an escaped control character).
  std::vector<std::string> reread;
  friend void PrintTo(const OperandsCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class TooManyOperandsTest : public testing::TestWithParam<OperandsCase> {};

// The words a POSIX shell makes of a command line.
std::vector<std::string> ShellWords(const std::string& command) {
  const zel_test::RunResult run =
      zel_test::Run({"/bin/sh", "-c", "printf '%s\\n' " + command}, {});
  return Lines(run.out);
}

TEST_P(TooManyOperandsTest, SuggestsTheCommandWithTheFolderQuoted) {
  const Outcome run = RunZelnettest(GetParam().args);
  EXPECT_EQ(run.status, 2);
  const std::string intro =
      "zelnettest: too many operands; a FOLDER with blanks must be quoted: ";
  EXPECT_EQ(run.err, intro + GetParam().suggested +
                         "\nTry 'zelnettest --help' for more information.\n");
  if (GetParam().reread.empty()) return;
  std::vector<std::string> expected = {"zelnettest"};
  expected.insert(expected.end(), GetParam().reread.begin(),
                  GetParam().reread.end());
  EXPECT_EQ(ShellWords(GetParam().suggested), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TooManyOperandsTest,
    testing::Values(
        OperandsCase{"ControlCharacterShownEscaped",
                     {"limit", "\\\\srv\\my", "fold\x1b", "er"},
                     "zelnettest limit '\\\\srv\\my fold\\x1B er'",
                     {}},
        OperandsCase{"OptionsKept",
                     {"-q", "--json", "write", "/mnt/my", "share"},
                     "zelnettest -q --json write '/mnt/my share'",
                     {"-q", "--json", "write", "/mnt/my share"}},
        OperandsCase{"OptionValueWithABlankQuoted",
                     {"--plot", "my chart.svg", "-q", "limit", "a", "b", "c"},
                     "zelnettest --plot 'my chart.svg' -q limit 'a b c'",
                     {"--plot", "my chart.svg", "-q", "limit", "a b c"}},
        OperandsCase{"OptionAmongTheFolderWords",
                     {"write", "a", "--color=never", "b"},
                     "zelnettest write 'a b' --color=never",
                     {"write", "a b", "--color=never"}},
        OperandsCase{"EndOfOptionsKept",
                     {"verify", "--", "-my", "folder"},
                     "zelnettest verify -- '-my folder'",
                     {"verify", "--", "-my folder"}},
        OperandsCase{"QuoteInTheFolder",
                     {"write", "it's", "$HOME"},
                     "zelnettest write 'it'\\''s $HOME'",
                     {"write", "it's $HOME"}}),
    [](const testing::TestParamInfo<OperandsCase>& info) {
      return std::string(info.param.name);
    });

// The help reads well in a terminal of 80 columns: every line fits with
// room to spare (72 columns, so the source keeps one literal a line), and
// a paragraph's lines are filled, none broken before a word that would
// still have fitted. An entry ("  write ...", "  --json ...", "  0 ...")
// continues on lines indented deeper; plain text continues unindented.
TEST_F(CliTest, HelpIsFilledToSeventyTwoColumns) {
  constexpr std::size_t kWidth = 72;
  const std::vector<std::string> lines = Lines(RunZelnettest({"--help"}).out);
  ASSERT_GT(lines.size(), 10u);
  const auto indent = [](const std::string& line) {
    return line.find_first_not_of(' ');
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), kWidth) << lines[i];
    // The synopsis, the first line, stands alone.
    if (i < 2 || lines[i].empty() || lines[i - 1].empty()) continue;
    const std::size_t at = indent(lines[i]);
    const bool continues = at > 2 || (at == 0 && indent(lines[i - 1]) == 0);
    if (!continues) continue;
    const std::string word = lines[i].substr(at, lines[i].find(' ', at) - at);
    EXPECT_GT(lines[i - 1].size() + 1 + word.size(), kWidth)
        << "\"" << word << "\" would still fit on the line before it:\n"
        << lines[i - 1] << "\n"
        << lines[i];
  }
}

TEST_F(CliTest, HelpAndVersion) {
  const Outcome help = RunZelnettest({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: zelnettest", 0), 0u);
  const Outcome h = RunZelnettest({"-h", "write", "x"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, help.out);
  // Only Windows programs take "/?": here it is a folder's name.
  EXPECT_EQ(RunZelnettest({"/?"}).status, 2);
  const Outcome version = RunZelnettest({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("zelnettest ", 0), 0u);
}

TEST_F(CliTest, FolderAfterDoubleDashMayStartWithADash) {
  fs::create_directory(dir_ / "-odd");
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  const Outcome run = RunZelnettest({"write", "--", "-odd"});
  fs::current_path(before);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(fs::exists(dir_ / "-odd" / "zeltest1.txt"));
}

}  // namespace
}  // namespace cli_test
