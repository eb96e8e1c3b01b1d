// The logs that whole runs produce, for comparison with what a run logged.
#ifndef TESTS_NETWRITE_EXPECTED_LOGS_H_
#define TESTS_NETWRITE_EXPECTED_LOGS_H_

#include <string>
#include <vector>

#include "recording_sink.h"
#include "tests/support/expected_log.h"

namespace netwrite_test {

inline void Append(std::vector<Line>& to, const std::vector<Line>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

inline Line CreationLine(int file_index) {
  return Head(zel_test::CreationText(file_index));
}

inline std::string Writing(long long n) { return zel_test::WritingText(n); }

// One write-test file whose creation and five blocks all went through.
inline std::vector<Line> WrittenFile(int file_index) {
  return zel_test::ExpectedLog()
      .Created(file_index)
      .AllWriteBlocks()
      .SizeConsistent()
      .lines();
}

// One limit-test file whose blocks 1..count all went through.
inline std::vector<Line> LimitFile(int file_index, int count) {
  return zel_test::ExpectedLog()
      .Created(file_index)
      .LimitBlocksUpTo(count)
      .lines();
}

}  // namespace netwrite_test

#endif  // TESTS_NETWRITE_EXPECTED_LOGS_H_
