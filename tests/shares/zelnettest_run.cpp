#include "tests/shares/zelnettest_run.h"

#include "tests/support/child_process.h"

namespace shares {

using zel_test::LogLine;
using zel_test::ParseJsonLine;

const std::string& ZelnettestPath() {
  static const std::string path = ZEL_NETTEST_PATH;
  return path;
}

RunResult RunZelnettest(const std::string& test, const std::string& folder,
                        const RunOptions& options) {
  RunResult result;
  zel_test::RunOptions run;
  run.capture_stderr = false;
  run.spawn.env_overrides = options.env_overrides;
  run.spawn.in_child = options.in_child;
  run.limit = options.limit;
  run.on_stdout_line = [&](const std::string& text, pid_t pid) {
    if (const std::optional<LogLine> line = ParseJsonLine(text)) {
      result.lines.push_back(*line);
      if (options.on_line) options.on_line(*line, pid);
    } else {
      result.unparsed.push_back(text);
    }
  };
  const std::string program =
      options.program.empty() ? ZelnettestPath() : options.program;
  std::vector<std::string> argv = {program, "--json"};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  argv.push_back(test);
  argv.push_back(folder);
  const zel_test::RunResult ran = zel_test::Run(argv, run);
  // A last line without its line break was never handed over.
  const std::size_t rest = ran.out.rfind('\n') + 1;
  if (rest < ran.out.size()) result.unparsed.push_back(ran.out.substr(rest));
  result.exit_code = ran.ExitCode();
  result.timed_out = ran.timed_out;
  result.seconds = ran.seconds;
  return result;
}

}  // namespace shares
