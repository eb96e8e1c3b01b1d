// zelnettest started as a process, as a shell starts it, for the tests of
// what it prints and how it exits.
#ifndef TESTS_CLI_ZELNETTEST_PROCESS_H_
#define TESTS_CLI_ZELNETTEST_PROCESS_H_

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/temp_folder_fixture.h"

namespace cli_test {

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

// All a descriptor gives until its end (EIO at the end of a
// pseudo-terminal ends it too).
std::string ReadAll(int fd);

// The program under test; ZELNETTEST_UNDER_TEST names another build, so
// that the tests can be shown to fail on one without a fix.
const char* ProgramPath();

// Runs zelnettest with the arguments; standard output as asked, standard
// input closed when asked. A prefix (such as a tracer and its options)
// runs the program under it.
Outcome RunZelnettest(const std::vector<std::string>& args,
                      Stdout stdout_kind = Stdout::kPipe,
                      const std::vector<std::string>& env = {},
                      bool close_stdin = false,
                      rlim_t address_space = RLIM_INFINITY,
                      const std::vector<std::string>& prefix = {});

// What follows the log of a run: in the text forms a blank line and one
// summary line per test file, in JSON one summary object per file.
inline constexpr std::size_t kTextSummaryLines = 3;
inline constexpr std::size_t kJsonSummaryLines = 2;

// A fresh folder for each test, and a folder in it that is not there.
class CliTest : public zel_test::TempFolderTest {
 protected:
  CliTest() : TempFolderTest("zelcli") {}
  std::string Missing() const { return (dir_ / "missing").string(); }
};

}  // namespace cli_test

#endif  // TESTS_CLI_ZELNETTEST_PROCESS_H_
