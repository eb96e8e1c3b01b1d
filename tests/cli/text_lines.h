// zelnettest's output split into its lines, for the tests that run it.
#ifndef TESTS_CLI_TEXT_LINES_H_
#define TESTS_CLI_TEXT_LINES_H_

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

}  // namespace cli_test

#endif  // TESTS_CLI_TEXT_LINES_H_
