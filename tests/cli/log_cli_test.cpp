// zelnettest run as a process: the log it prints, in each of its forms,
// and the status it exits with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/text_lines.h"
#include "tests/cli/zelnettest_process.h"
#include "tests/netwrite/unc_cases.h"
#include "tests/support/expected_log.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

TEST_F(CliTest, WriteTestOnTmpfsPrintsTheWholeLogAndExitsZero) {
  const Outcome run = RunZelnettest({"write", dir_.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = LinesBeforeFolder(run.out);
  ASSERT_EQ(lines.size(), 35u) << run.out;  // the log, a blank, the summary
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Creating buffered test file on network drive");
  EXPECT_EQ(lines[2], "    File created.");
  EXPECT_EQ(lines[11], "    Writing block (4194304)");
  EXPECT_EQ(lines[15], "    File size is consistent.");
  EXPECT_EQ(lines[17], "Creating non-buffered test file on network drive");
  EXPECT_EQ(lines[31], "    File size is consistent.");
  EXPECT_EQ(lines[32], "");
  EXPECT_EQ(
      lines[34],
      "Summary: zeltest1.txt (unbuffered): 5 of 5 blocks written in full; "
      "file size consistent (10486784 bytes)");
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);  // not a terminal
}

TEST_F(CliTest, MissingFolderExitsOneWithEveryFailureLogged) {
  const Outcome run = RunZelnettest({"write", Missing()});
  EXPECT_EQ(run.status, 1);
  const std::string no_such_file = "No such file or directory";
  std::vector<std::string> expected = zel_test::PlainLines(
      zel_test::MissingFolderWriteLog(Missing() + "/",
                                      "Error 2: " + no_such_file, no_such_file)
          .lines());
  const std::vector<std::string> summaries = {
      "",
      "Summary: zeltest0.txt (buffered): not created, error 2: No such file "
      "or directory; size not checked: Cannot open file \"" +
          Missing() + "/zeltest0.txt\". No such file or directory",
      "Summary: zeltest1.txt (unbuffered): not created, error 2: No such "
      "file or directory; size not checked: Cannot open file \"" +
          Missing() + "/zeltest1.txt\". No such file or directory"};
  expected.insert(expected.end(), summaries.begin(), summaries.end());
  EXPECT_EQ(LinesBeforeFolder(run.out), expected);
}

// A UNC name that no mounted share serves (this machine mounts none of
// them): every failure says the network path was not found, the summary
// says how to mount a share, and no file is written anywhere, neither in
// the root folder nor in the working folder.
class UnservedUncCliTest : public testing::TestWithParam<unc_cases::UncCase> {};

TEST_P(UnservedUncCliTest, SaysTheNetworkPathWasNotFoundAndHowToMount) {
  const unc_cases::UncCase& row = GetParam();
  const bool root_had_file = fs::exists("/zeltest0.txt");
  const bool cwd_had_file = fs::exists("zeltest0.txt");

  const Outcome run = RunZelnettest({"write", row.folder});

  EXPECT_EQ(run.status, 1);
  std::vector<std::string> expected = unc_cases::UnservedWriteLog(row);
  expected.push_back("");
  for (const char* file :
       {"zeltest0.txt (buffered)", "zeltest1.txt (unbuffered)"}) {
    expected.push_back(
        std::string("Summary: ") + file +
        ": not created, error 4149: " + unc_cases::kNotFoundText +
        " (no share is mounted for this name: mount it first with smbnetfs "
        "FOLDER, mount -t cifs //SERVER/SHARE FOLDER, or gio mount "
        "smb://SERVER/SHARE on a desktop); size not checked: Cannot open "
        "file \"" +
        row.where + std::string(file, 12) + "\". " + unc_cases::kNotFoundText);
  }
  // No mount serves the name, so nothing is known of the folder.
  expected.push_back("Summary: folder on unknown, free space unknown");
  EXPECT_EQ(Lines(run.out), expected);
  EXPECT_EQ(fs::exists("/zeltest0.txt"), root_had_file);
  EXPECT_EQ(fs::exists("zeltest0.txt"), cwd_had_file);
}

INSTANTIATE_TEST_SUITE_P(Names, UnservedUncCliTest,
                         testing::ValuesIn(unc_cases::Unserved()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// The JSON summary keeps the system's code and text as they are; the
// advice has a field of its own.
TEST(UnservedUncJsonTest, SummaryCarriesTheCodeTextAndHintApart) {
  const Outcome run =
      RunZelnettest({"--json", "-q", "limit", R"(\\zel-no-such-server\s)"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
  // Two summaries, the context, the result.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_NE(lines[0].find(R"("error_code": 4149, "error_text": "The network )"
                          R"(path was not found; the share must be mounted )"
                          R"x(first (see the README's section On Linux)", )x"
                          R"("hint": "no share is mounted for this name: )"
                          R"(mount it first with )"),
            std::string::npos)
      << lines[0];
}

TEST_F(CliTest, JsonPrintsOneObjectPerLine) {
  const Outcome run = RunZelnettest({"--json", "limit", Missing()});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = LinesBeforeFolder(run.out);
  ASSERT_EQ(lines.size(), 10u);  // the log, then a summary per file
  EXPECT_EQ(lines[0], R"({"text": "", "indented": false, "error": false})");
  EXPECT_EQ(lines[2], R"({"text": "Invalid file handle returned: 4294967295", )"
                      R"("indented": true, "error": true})");
  EXPECT_EQ(lines[8].rfind(R"({"summary": {"test": "limit", )", 0), 0u);
}

struct ColourCase {
  std::string name;
  std::vector<std::string> args;
  Stdout stdout_kind;
  std::vector<std::string> env;
  bool red;
  friend void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class ColourTest : public CliTest,
                   public testing::WithParamInterface<ColourCase> {};

TEST_P(ColourTest, ErrorLinesAreRedOnlyWhenWanted) {
  std::vector<std::string> args = GetParam().args;
  args.insert(args.end(), {"write", Missing()});
  const Outcome run =
      RunZelnettest(args, GetParam().stdout_kind, GetParam().env);
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = LinesBeforeFolder(run.out);
  ASSERT_EQ(lines.size(), 17u) << run.out;  // the log, a blank, the summary
  if (GetParam().red) {
    EXPECT_EQ(lines[3],
              "\x1b[31m    Error 2: No such file or directory\x1b[0m");
    EXPECT_EQ(lines[1], "Creating buffered test file on network drive");
    EXPECT_EQ(lines[15].rfind("\x1b[31mSummary: zeltest0.txt (buffered)", 0),
              0u);
  } else {
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourTest,
    testing::Values(
        ColourCase{"AutoOnATerminal", {}, Stdout::kTerminal, {}, true},
        ColourCase{"AutoOnATerminalWithNoColor",
                   {},
                   Stdout::kTerminal,
                   {"NO_COLOR=1"},
                   false},
        ColourCase{"AutoThroughAPipe", {}, Stdout::kPipe, {}, false},
        ColourCase{"AlwaysThroughAPipe",
                   {"--color=always"},
                   Stdout::kPipe,
                   {"NO_COLOR=1"},
                   true},
        ColourCase{"NeverOnATerminal",
                   {"--color=never"},
                   Stdout::kTerminal,
                   {},
                   false}),
    [](const testing::TestParamInfo<ColourCase>& info) {
      return info.param.name;
    });

}  // namespace
}  // namespace cli_test
