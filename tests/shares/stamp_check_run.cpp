#include "tests/shares/stamp_check_run.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/child_process.h"

namespace shares {

std::string JsonString(const std::string& text) { return "\"" + text + "\""; }

std::string ResultLine(const RunResult& run) {
  for (const std::string& line : run.unparsed) {
    if (line.rfind("{\"result\": ", 0) == 0) return line;
  }
  return "";
}

std::string SummaryOf(const RunResult& run, const std::string& file) {
  for (const std::string& summary : Summaries(run)) {
    if (JsonField(summary, "file") == JsonString(file)) return summary;
  }
  return "";
}

StampRun Stamp(const std::string& folder) {
  StampRun stamp{RunZelnettest("stamp", folder), ""};
  const std::string id = JsonField(ResultLine(stamp.run), "run_id");
  if (id.size() < 2 || id.front() != '"') {
    ADD_FAILURE() << "the stamp run in " << folder << " printed no run id";
    return stamp;
  }
  stamp.run_id = id.substr(1, id.size() - 2);
  return stamp;
}

RunResult Check(const std::string& folder, const std::string& run_id) {
  RunOptions options;
  if (!run_id.empty()) options.arguments = {"--run", run_id};
  return RunZelnettest("check", folder, options);
}

TextRun RunText(const std::string& test, const std::string& folder,
                const std::string& run_id) {
  std::vector<std::string> argv = {ZelnettestPath(), test, folder};
  if (!run_id.empty()) argv.insert(argv.end(), {"--run", run_id});
  zel_test::RunOptions options;
  options.capture_stderr = false;
  options.limit = std::chrono::seconds(180);
  const zel_test::RunResult ran = zel_test::Run(argv, options);
  return {ran.ExitCode(), ran.out};
}

}  // namespace shares
