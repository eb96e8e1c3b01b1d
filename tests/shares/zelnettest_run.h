// Runs the real zelnettest program as a child process and collects its
// --json log, line by line as it is printed.
#ifndef TESTS_SHARES_ZELNETTEST_RUN_H_
#define TESTS_SHARES_ZELNETTEST_RUN_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/expected_log.h"

namespace shares {

struct RunOptions {
  // Options before the test's name (--settle 20s, --metrics FILE).
  std::vector<std::string> arguments;
  std::vector<std::string> env_overrides;  // NAME=VALUE
  // Called for every line the moment it arrives, with the child's id, so
  // that a test can act in the middle of a run.
  std::function<void(const zel_test::LogLine&, pid_t)> on_line;
  // Runs in the child before exec (a mount namespace, a chroot).
  std::function<bool()> in_child;
  // The program; a chrooted run names its own copy.
  std::string program;
  // A run still going after this is killed and reported as timed out.
  std::chrono::seconds limit{180};
};

struct RunResult {
  int exit_code = -1;  // -1 when killed or timed out
  bool timed_out = false;
  zel_test::Log lines;
  std::vector<std::string> unparsed;  // output lines that were no log line
  double seconds = 0;
};

// The zelnettest that this build made.
const std::string& ZelnettestPath();

// zelnettest --json [arguments] <test> <folder>.
RunResult RunZelnettest(const std::string& test, const std::string& folder,
                        const RunOptions& options = {});

// The value of a field of a one-line JSON object, as its JSON text (an
// object value whole, with its braces); "(no NAME)" when it has none.
std::string JsonField(const std::string& object, const std::string& name);

// The run's {"summary": ...} lines, in their order.
std::vector<std::string> Summaries(const RunResult& run);

}  // namespace shares

#endif  // TESTS_SHARES_ZELNETTEST_RUN_H_
