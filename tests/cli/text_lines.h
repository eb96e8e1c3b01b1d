// zelnettest's output split into its lines, for the tests that run it.
#ifndef TESTS_CLI_TEXT_LINES_H_
#define TESTS_CLI_TEXT_LINES_H_

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace cli_test {

// The lines without their line feeds; a terminal's carriage return before
// a line feed is dropped too.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines of a test run's output, less what every run of a test ends
// with: the line that says where the test ran (in JSON, the {"context": ...}
// object) and, in JSON, the {"result": ...} object after it. Their text
// depends on the machine and the clock, so they are only checked for their
// form here; what they say is tested where the folder is known.
inline std::vector<std::string> LinesBeforeFolder(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  if (!lines.empty() && lines.back().rfind("{\"result\": {", 0) == 0) {
    lines.pop_back();
    EXPECT_TRUE(!lines.empty() && lines.back().rfind("{\"context\": {", 0) == 0)
        << "the result follows the context: " << text;
  }
  const bool has_folder_line =
      !lines.empty() && (lines.back().rfind("Summary: folder on ", 0) == 0 ||
                         lines.back().rfind("{\"context\": {", 0) == 0);
  EXPECT_TRUE(has_folder_line) << text;
  if (has_folder_line) lines.pop_back();
  return lines;
}

}  // namespace cli_test

#endif  // TESTS_CLI_TEXT_LINES_H_
