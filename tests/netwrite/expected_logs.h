// The logs that whole runs produce, for comparison with what a run logged.
#ifndef TESTS_NETWRITE_EXPECTED_LOGS_H_
#define TESTS_NETWRITE_EXPECTED_LOGS_H_

#include <string>
#include <vector>

#include "recording_sink.h"

namespace netwrite_test {

inline void Append(std::vector<Line>& to, const std::vector<Line>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

inline Line CreationLine(int file_index) {
  return Head(file_index == 0
                  ? "Creating buffered test file on network drive"
                  : "Creating non-buffered test file on network drive");
}

inline std::string Writing(long long n) {
  return "Writing block (" + std::to_string(n) + ")";
}

// One write-test file whose creation and five blocks all went through.
inline std::vector<Line> WrittenFile(int file_index) {
  std::vector<Line> lines = {Blank(), CreationLine(file_index),
                             Step("File created.")};
  for (const long long n : {1024, 1048576, 2097152, 3145728, 4194304}) {
    Append(lines, {Step(Writing(n)), Step("Block written.")});
  }
  Append(lines, {Blank(), Head("Comparing file size"),
                 Step("File size is consistent.")});
  return lines;
}

// One limit-test file whose blocks 1..count all went through.
inline std::vector<Line> LimitFile(int file_index, int count) {
  std::vector<Line> lines = {Blank(), CreationLine(file_index),
                             Step("File created.")};
  for (int block = 1; block <= count; ++block) {
    Append(lines, {Step(Writing(block * 512LL)), Step("Block written.")});
  }
  return lines;
}

}  // namespace netwrite_test

#endif  // TESTS_NETWRITE_EXPECTED_LOGS_H_
