// zelnettest run as a process: what it prints and how it exits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/printer.h"
#include "netwrite/system/utf16.h"
#include "tests/cli/json_line_reader.h"
#include "tests/cli/text_lines.h"
#include "tests/netwrite/unc_cases.h"
#include "tests/sanitizers.h"
#include "tests/support/child_process.h"
#include "tests/support/expected_log.h"
#include "tests/support/latin1_locale.h"
#include "tests/support/temp_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Where the child's standard output goes: a pipe or a pseudo-terminal that
// the test reads, or one of the outputs that cannot take a line.
enum class Stdout {
  kPipe,
  kTerminal,
  kFullDevice,
  kClosed,
  kPipeWithoutReader
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // EIO at the end of a pseudo-terminal
    }
  }
  return text;
}

// The program under test; ZELNETTEST_UNDER_TEST names another build, so
// that the tests can be shown to fail on one without a fix.
const char* ProgramPath() {
  const char* other = std::getenv("ZELNETTEST_UNDER_TEST");
  return other != nullptr && *other != '\0' ? other : ZELNETTEST_PATH;
}

// The child's own standard output when the test does not read it: -1 when
// it does (kPipe, kTerminal).
int StdoutNotRead(Stdout kind) {
  switch (kind) {
    case Stdout::kFullDevice:
      return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    case Stdout::kClosed:
      return zel_test::kClosed;
    case Stdout::kPipeWithoutReader: {
      // Without a reader from the start: no race with the child's writes.
      int pipe_fds[2] = {-1, -1};
      if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
      ::close(pipe_fds[0]);
      return pipe_fds[1];
    }
    case Stdout::kPipe:
    case Stdout::kTerminal:
      break;
  }
  return -1;
}

// Runs zelnettest with the arguments; standard output as asked, standard
// input closed when asked. A prefix (such as a tracer and its options)
// runs the program under it.
Outcome RunZelnettest(const std::vector<std::string>& args,
                      Stdout stdout_kind = Stdout::kPipe,
                      const std::vector<std::string>& env = {},
                      bool close_stdin = false,
                      rlim_t address_space = RLIM_INFINITY,
                      const std::vector<std::string>& prefix = {}) {
  zel_test::RunOptions options;
  options.spawn.default_sigpipe = true;  // as a shell starts a program
  options.spawn.env_overrides = {"NO_COLOR"};
  options.spawn.env_overrides.insert(options.spawn.env_overrides.end(),
                                     env.begin(), env.end());
  if (close_stdin) options.spawn.stdin_fd = zel_test::kClosed;
  if (address_space != RLIM_INFINITY) {
    options.spawn.address_space = address_space;
  }
  options.capture_stdout =
      stdout_kind == Stdout::kPipe || stdout_kind == Stdout::kTerminal;
  options.stdout_on_terminal = stdout_kind == Stdout::kTerminal;
  const int not_read = StdoutNotRead(stdout_kind);
  if (!options.capture_stdout) options.spawn.stdout_fd = not_read;

  std::vector<std::string> argv = prefix;
  argv.push_back(ProgramPath());
  argv.insert(argv.end(), args.begin(), args.end());
  const zel_test::RunResult run = zel_test::Run(argv, options);
  if (not_read >= 0) ::close(not_read);
  return Outcome{run.ShellStatus(), run.out, run.err};
}

using cli_test::Lines;
using cli_test::LinesBeforeFolder;

class CliTest : public zel_test::TempFolderTest {
 protected:
  CliTest() : TempFolderTest("zelcli") {}
  std::string Missing() const { return (dir_ / "missing").string(); }
};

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
  zel_test::ExpectedLog log;
  for (const int file : {0, 1}) {
    log.NotCreated(file, "Error 2: " + no_such_file)
        .SizeOpenFailed(Missing() + "/zeltest" + std::to_string(file) + ".txt",
                        no_such_file);
  }
  std::vector<std::string> expected = zel_test::PlainLines(log.lines());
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

// With standard input closed, descriptor 0 is free; the program fills the
// gap (with the null device) before it opens a file, and a test file that
// got descriptor 0 anyway must not be mistaken for the invalid handle 0.
TEST_F(CliTest, DescriptorZeroIsAUsableHandle) {
  const Outcome run = RunZelnettest({"write", dir_.string()}, Stdout::kPipe, {},
                                    /*close_stdin=*/true);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(LinesBeforeFolder(run.out)[2], "    File created.");
}

// A heap too small for the blocks: the allocation failure is no failure of
// the share, so it ends the run with status 3 and its message, and nothing
// is logged for the block that could not be allocated. The smallest address
// space in which the program starts at all cannot hold the 4 MiB block.
TEST_F(CliTest, BlockThatCannotBeAllocatedEndsTheRunWithStatusThree) {
  if (zel_test::kAddressSanitizer)
    GTEST_SKIP() << zel_test::kNoAddressSpaceLimit;
  constexpr rlim_t kStep = 256 * 1024;
  for (rlim_t limit = 4 * 1024 * 1024; limit <= 64 * 1024 * 1024;
       limit += kStep) {
    const Outcome run = RunZelnettest({"write", dir_.string()}, Stdout::kPipe,
                                      {}, false, limit);
    // Too small to load or to start: exec fails (127), or
    // the output's thread cannot start (3, said as such).
    if (run.status != 0 && run.status != 1 && run.status != 3) continue;
    if (run.err.rfind("zelnettest: cannot start: ", 0) == 0) continue;
    ASSERT_EQ(run.status, 3) << "at " << limit << ": " << run.out;
    EXPECT_EQ(run.err, "zelnettest: std::bad_alloc\n");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back() == "    Block written." ||
                lines.back() == "    File created.")
        << lines.back();
    return;
  }
  FAIL() << "no address space limit let the program start";
}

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

// What follows the log of a run: in the text forms a blank line and one
// summary line per test file, in JSON one summary object per file.
constexpr std::size_t kTextSummaryLines = 3;
constexpr std::size_t kJsonSummaryLines = 2;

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

// The bytes a text stands for: a byte's own unit as that byte, every
// other character in UTF-8.
std::string BytesOf(const std::u16string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (netwrite::IsRawByteUnit(text[i])) {
      bytes += netwrite::RawByte(text[i]);
    } else {
      const std::size_t start = i;
      netwrite::NextCharacter(text, i);
      bytes +=
          cli::ToUtf8(std::u16string_view(text).substr(start, i - start + 1));
    }
  }
  return bytes;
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
  EXPECT_EQ(BytesOf(cannot->text),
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

// Standard output that cannot take the log: the program says so on
// standard error, exits with 4, is not killed by the broken pipe, and no
// test file ever receives the log (with descriptor 1 closed, the first
// file opened would otherwise get that number).
struct OutputFaultCase {
  std::string name;
  std::vector<std::string> args;  // "DIR" stands for the test's folder
  Stdout stdout_kind;
  std::string error_text;
  friend void PrintTo(const OutputFaultCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class OutputFaultTest : public CliTest,
                        public testing::WithParamInterface<OutputFaultCase> {};

TEST_P(OutputFaultTest, IsReportedWithStatusFour) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    if (arg == "DIR") arg = dir_.string();
  }
  const Outcome run = RunZelnettest(args, GetParam().stdout_kind);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "zelnettest: cannot write standard output: " +
                         GetParam().error_text + "\n");
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(content.find("Creating"), std::string::npos) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFaultTest,
    testing::Values(OutputFaultCase{"WriteIntoFullDevice",
                                    {"write", "DIR"},
                                    Stdout::kFullDevice,
                                    "No space left on device"},
                    OutputFaultCase{"LimitIntoFullDevice",
                                    {"--json", "limit", "DIR"},
                                    Stdout::kFullDevice,
                                    "No space left on device"},
                    OutputFaultCase{"WriteWithStdoutClosed",
                                    {"write", "DIR"},
                                    Stdout::kClosed,
                                    "Bad file descriptor"},
                    OutputFaultCase{"LimitIntoPipeWithoutReader",
                                    {"limit", "DIR"},
                                    Stdout::kPipeWithoutReader,
                                    "Broken pipe"},
                    OutputFaultCase{"HelpIntoFullDevice",
                                    {"--help"},
                                    Stdout::kFullDevice,
                                    "No space left on device"},
                    OutputFaultCase{"VersionWithStdoutClosed",
                                    {"--version"},
                                    Stdout::kClosed,
                                    "Bad file descriptor"}),
    [](const testing::TestParamInfo<OutputFaultCase>& info) {
      return info.param.name;
    });

// Closed from the start, the output fails before the first line: the run
// stops there, before any test file exists.
TEST_F(CliTest, ClosedStdoutStopsTheRunBeforeAnyFile) {
  const Outcome run = RunZelnettest({"write", dir_.string()}, Stdout::kClosed);
  EXPECT_EQ(run.status, 4);
  EXPECT_FALSE(fs::exists(dir_ / "zeltest0.txt"));
}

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

// Thousands of lines, far fewer writes: the lines are delivered in batches.
// Counted under strace, which sees every write of every thread. A batch goes
// out at the latest 40 ms after its first line, so a slow run (strace, a
// sanitizer build, a busy machine) makes more of them; the bound leaves room
// for that and still fails for anything near a write per line.
TEST_F(CliTest, LinesAreWrittenInBatches) {
  if (::access("/usr/bin/strace", X_OK) != 0) {
    GTEST_SKIP() << "strace is not installed";
  }
  const std::string trace = (dir_ / "trace").string();
  const Outcome run = RunZelnettest(
      {"limit", dir_.string()}, Stdout::kPipe,
      // LeakSanitizer, in a sanitizer build, cannot work under a tracer.
      {"ASAN_OPTIONS=detect_leaks=0"}, false, RLIM_INFINITY,
      {"/usr/bin/strace", "-f", "-qq", "-e", "trace=write", "-o", trace});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = LinesBeforeFolder(run.out);
  ASSERT_EQ(lines.size(), 8198u + kTextSummaryLines);
  std::ifstream in(trace);
  std::size_t output_writes = 0;
  for (std::string call; std::getline(in, call);) {
    if (call.find("write(1,") != std::string::npos) ++output_writes;
  }
  EXPECT_GE(output_writes, 1u);
  EXPECT_LT(output_writes * 4, lines.size()) << output_writes << " writes";
}

// An address space too small for the output's thread: the program says so
// and exits with status 3 instead of aborting. Below the range it cannot be
// loaded at all (exec fails: 127), above it the version is printed.
TEST_F(CliTest, OutputThatCannotStartEndsWithStatusThree) {
  if (zel_test::kAddressSanitizer)
    GTEST_SKIP() << zel_test::kNoAddressSpaceLimit;
  constexpr rlim_t kStep = 512 * 1024;
  bool refused = false;
  for (rlim_t limit = 2 * 1024 * 1024; limit <= 32 * 1024 * 1024;
       limit += kStep) {
    const Outcome run =
        RunZelnettest({"--version"}, Stdout::kPipe, {}, false, limit);
    ASSERT_TRUE(run.status == 127 || run.status == 0 || run.status == 3)
        << "at " << limit << ": status " << run.status << " " << run.err;
    if (run.status != 3) continue;
    refused = true;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("zelnettest: cannot start: ", 0), 0u) << run.err;
  }
  EXPECT_TRUE(refused) << "no limit refused the output's thread";
}

// A termination signal while standard output is blocked (the reader has
// not read yet): the lines logged before it go out as the reader takes
// them, and then the signal ends the process. A reader that never reads
// keeps a signalled process alive for a few seconds at most.
struct SignalCase {
  std::string name;
  int signal_number;
  bool reader_reads;
  friend void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class SignalTest : public CliTest,
                   public testing::WithParamInterface<SignalCase> {
 protected:
  // Waits until the limit test has written its last block (the whole log,
  // far more than a pipe holds, is then logged) and a little longer, for
  // the summary.
  bool WaitForTheLastBlock() const {
    const fs::path last = dir_ / "zeltest1.txt";
    for (int i = 0; i < 1200; ++i) {
      std::error_code error;
      if (fs::file_size(last, error) == 1024 * 1024) {
        ::usleep(300 * 1000);
        return true;
      }
      ::usleep(50 * 1000);
    }
    return false;
  }
};

// Waits for the child for up to `seconds`; its shell status, or -1 when
// it is still alive (it is then killed).
int WaitAtMost(pid_t pid, int seconds) {
  if (const std::optional<int> status =
          zel_test::WaitFor(pid, std::chrono::seconds(seconds))) {
    return zel_test::ShellStatus(*status);
  }
  ::kill(pid, SIGKILL);
  zel_test::WaitForEnd(pid);
  return -1;
}

TEST_P(SignalTest, LogBeforeTheSignalGoesOutThenTheSignalEnds) {
  int pipe_fds[2] = {-1, -1};
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  zel_test::SpawnOptions options;
  options.stdout_fd = pipe_fds[1];
  options.default_sigpipe = true;
  const pid_t pid =
      zel_test::Spawn({ProgramPath(), "limit", dir_.string()}, options);
  ::close(pipe_fds[1]);
  const int out_fd = pipe_fds[0];
  ASSERT_GT(pid, 0);
  const bool logged = WaitForTheLastBlock();
  ::kill(pid, GetParam().signal_number);
  std::string out;
  if (GetParam().reader_reads) {
    ::usleep(500 * 1000);
    out = ReadAll(out_fd);
  }
  // Without a reader the process may take the write limit (5 s).
  const int status = WaitAtMost(pid, 20);
  ::close(out_fd);
  ASSERT_TRUE(logged) << "the limit test did not finish";
  EXPECT_EQ(status, 128 + GetParam().signal_number);
  if (!GetParam().reader_reads) return;
  const std::vector<std::string> lines = LinesBeforeFolder(out);
  ASSERT_EQ(lines.size(), 8198u + kTextSummaryLines);
  EXPECT_EQ(lines.back().rfind("Summary: zeltest1.txt (unbuffered): ", 0), 0u)
      << lines.back();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalTest,
    testing::Values(SignalCase{"TerminateWithALateReader", SIGTERM, true},
                    SignalCase{"InterruptWithALateReader", SIGINT, true},
                    SignalCase{"HangUpWithALateReader", SIGHUP, true},
                    SignalCase{"TerminateWithoutAReader", SIGTERM, false}),
    [](const testing::TestParamInfo<SignalCase>& info) {
      return info.param.name;
    });

// The chart shows a completed run, so a failed output does not stop a run
// that draws one: whatever way the output failed, the run goes on to its
// end, exits with status 4 and keeps its whole chart.
class ChartKeptTest : public CliTest,
                      public testing::WithParamInterface<OutputFaultCase> {};

TEST_P(ChartKeptTest, ThroughAFailedOutput) {
  const fs::path folder = dir_ / "folder";
  fs::create_directory(folder);
  const std::string chart = (dir_ / "c.svg").string();
  std::vector<std::string> args = {"--plot", chart};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  args.push_back(folder.string());
  const Outcome run = RunZelnettest(args, GetParam().stdout_kind);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "zelnettest: cannot write standard output: " +
                         GetParam().error_text + "\n");
  std::ifstream in(chart, std::ios::binary);
  const std::string svg((std::istreambuf_iterator<char>(in)),
                        std::istreambuf_iterator<char>());
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  ASSERT_GT(svg.size(), 7u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // The whole run: the last test file took its largest block.
  EXPECT_EQ(fs::file_size(folder / "zeltest1.txt"), 1024u * 1024u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartKeptTest,
    testing::Values(OutputFaultCase{"FullDevice",
                                    {"limit"},
                                    Stdout::kFullDevice,
                                    "No space left on device"},
                    OutputFaultCase{"StdoutClosed",
                                    {"limit"},
                                    Stdout::kClosed,
                                    "Bad file descriptor"},
                    OutputFaultCase{"PipeWithoutReader",
                                    {"--json", "limit"},
                                    Stdout::kPipeWithoutReader,
                                    "Broken pipe"}),
    [](const testing::TestParamInfo<OutputFaultCase>& info) {
      return info.param.name;
    });

}  // namespace
