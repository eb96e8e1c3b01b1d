// zelnettest run as a process: what it prints and how it exits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

enum class Stdout { kPipe, kTerminal };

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

// Runs zelnettest with the arguments; standard output through a pipe or a
// pseudo-terminal, standard error through a file, standard input closed
// when asked.
Outcome RunZelnettest(const std::vector<std::string>& args,
                      Stdout stdout_kind = Stdout::kPipe,
                      const std::vector<std::string>& env = {},
                      bool close_stdin = false,
                      rlim_t address_space = RLIM_INFINITY) {
  char err_name[] = "/tmp/zelnettest-err-XXXXXX";
  const int err_fd = ::mkstemp(err_name);
  int out_fd = -1;
  pid_t pid;
  if (stdout_kind == Stdout::kTerminal) {
    pid = ::forkpty(&out_fd, nullptr, nullptr, nullptr);
  } else {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    pid = ::fork();
    if (pid == 0) ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::close(pipe_fds[1]);
    out_fd = pipe_fds[0];
  }
  if (pid == 0) {
    ::dup2(err_fd, STDERR_FILENO);
    if (close_stdin) ::close(STDIN_FILENO);
    const rlimit limit = {address_space, address_space};
    ::setrlimit(RLIMIT_AS, &limit);
    ::unsetenv("NO_COLOR");
    for (const std::string& setting : env) ::putenv(strdup(setting.c_str()));
    std::vector<char*> argv = {const_cast<char*>(ZELNETTEST_PATH)};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(ZELNETTEST_PATH, argv.data());
    ::_exit(127);
  }
  Outcome outcome;
  outcome.out = ReadAll(out_fd);
  ::close(out_fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::lseek(err_fd, 0, SEEK_SET);
  outcome.err = ReadAll(err_fd);
  ::close(err_fd);
  ::unlink(err_name);
  return outcome;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // terminal
    lines.push_back(line);
  }
  return lines;
}

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string templ = "/dev/shm/zelcli-XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Missing() const { return (dir_ / "missing").string(); }

  fs::path dir_;
};

TEST_F(CliTest, WriteTestOnTmpfsPrintsTheWholeLogAndExitsZero) {
  const Outcome run = RunZelnettest({"write", dir_.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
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
  const std::vector<std::string> expected = {
      "",
      "Creating buffered test file on network drive",
      "    Invalid file handle returned: 4294967295",
      "    Error 2: No such file or directory",
      "",
      "Comparing file size",
      "    Cannot open file \"" + Missing() +
          "/zeltest0.txt\". No such file or directory",
      "",
      "Creating non-buffered test file on network drive",
      "    Invalid file handle returned: 4294967295",
      "    Error 2: No such file or directory",
      "",
      "Comparing file size",
      "    Cannot open file \"" + Missing() +
          "/zeltest1.txt\". No such file or directory",
      "",
      "Summary: zeltest0.txt (buffered): not created, error 2: No such file "
      "or directory; size not checked: Cannot open file \"" +
          Missing() + "/zeltest0.txt\". No such file or directory",
      "Summary: zeltest1.txt (unbuffered): not created, error 2: No such "
      "file or directory; size not checked: Cannot open file \"" +
          Missing() + "/zeltest1.txt\". No such file or directory"};
  EXPECT_EQ(Lines(run.out), expected);
}

TEST_F(CliTest, JsonPrintsOneObjectPerLine) {
  const Outcome run = RunZelnettest({"--json", "limit", Missing()});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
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
  const std::vector<std::string> lines = Lines(run.out);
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
                                             {"--verbose", "write", "x"}}) {
    const Outcome run = RunZelnettest(args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("zelnettest: "), std::string::npos);
  }
}

TEST_F(CliTest, HelpAndVersion) {
  const Outcome help = RunZelnettest({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: zelnettest", 0), 0u);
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

// With standard input closed, the first file opened gets descriptor 0,
// which must not be mistaken for the invalid handle 0.
TEST_F(CliTest, DescriptorZeroIsAUsableHandle) {
  const Outcome run = RunZelnettest({"write", dir_.string()}, Stdout::kPipe, {},
                                    /*close_stdin=*/true);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Lines(run.out)[2], "    File created.");
}

// A heap too small for the blocks: the allocation failure is no failure of
// the share, so it ends the run with status 3 and its message, and nothing
// is logged for the block that could not be allocated. The smallest address
// space in which the program starts at all cannot hold the 4 MiB block.
TEST_F(CliTest, BlockThatCannotBeAllocatedEndsTheRunWithStatusThree) {
  constexpr rlim_t kStep = 256 * 1024;
  for (rlim_t limit = 4 * 1024 * 1024; limit <= 64 * 1024 * 1024;
       limit += kStep) {
    const Outcome run = RunZelnettest({"write", dir_.string()}, Stdout::kPipe,
                                      {}, false, limit);
    // Too small to load or to start: exec fails (127) or the start aborts.
    if (run.status != 0 && run.status != 1 && run.status != 3) continue;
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

}  // namespace
