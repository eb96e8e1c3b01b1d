// Log lines, as zelnettest prints them with --json and as a log sink takes
// them, and the logs that the suites expect, built step by step in the
// order the tool logs them. The texts are written out here, apart from the
// product's own, so that a changed text shows as a failure.
#ifndef TESTS_SUPPORT_EXPECTED_LOG_H_
#define TESTS_SUPPORT_EXPECTED_LOG_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zel_test {

struct LogLine {
  std::string text;  // UTF-8
  bool indented = false;
  bool error = false;

  friend bool operator==(const LogLine&, const LogLine&) = default;
};
void PrintTo(const LogLine& line, std::ostream* out);
std::ostream& operator<<(std::ostream& out, const LogLine& line);

using Log = std::vector<LogLine>;

// One --json log line of zelnettest, its text as the bytes it stands for
// (json_line::BytesOf); std::nullopt when it is not one.
std::optional<LogLine> ParseJsonLine(const std::string& json);

// The block sizes of the write test, and the limit test's unit and count.
inline constexpr std::int32_t kWriteBlocks[] = {1024, 1048576, 2097152, 3145728,
                                                4194304};
inline constexpr std::int32_t kWriteTotal = 10486784;  // 10 MiB + 1 KiB
inline constexpr std::int32_t kLimitUnit = 512;
inline constexpr std::int32_t kLimitBlocks = 2048;

// A file's creation line, and the line that announces a block of n bytes.
std::string CreationText(int file_index);
std::string WritingText(std::int64_t n);

class ExpectedLog {
 public:
  // A file's turn: the blank line, its creation line and "File created.".
  ExpectedLog& Created(int file_index);
  // A refused creation: the report of the invalid handle and its error line.
  ExpectedLog& NotCreated(int file_index, const std::string& error_line);
  ExpectedLog& Written(std::int32_t n);
  ExpectedLog& Failed(std::int32_t n, std::int32_t count,
                      const std::string& error_line);
  // The five blocks of the write test, all written.
  ExpectedLog& AllWriteBlocks();
  // The limit test's blocks 1 .. last, all written.
  ExpectedLog& LimitBlocksUpTo(std::int32_t last_block);
  // The error line of a test file's failed close, after its last block.
  ExpectedLog& CloseFailed(const std::string& error_line);
  ExpectedLog& SizeConsistent();
  ExpectedLog& SizeInconsistent(std::int32_t expected, std::int64_t actual);
  ExpectedLog& SizeOpenFailed(const std::string& full_path,
                              const std::string& system_text);

  const Log& lines() const { return lines_; }

 private:
  ExpectedLog& Add(std::string text, bool indented, bool error);
  ExpectedLog& SizeHeading();

  Log lines_;
};

// The whole log of a write test or a limit test in which every block of
// both files is written; with a close error line, each file's close fails
// with it.
ExpectedLog WholeWriteLog(const std::string& close_error = "");
ExpectedLog WholeLimitLog(const std::string& close_error = "");
// The whole log of a write test in a folder that is not there: each file's
// creation fails with the error line, and its size check cannot open the
// file `folder` + "zeltestN.txt" (`folder` ends in its separator).
ExpectedLog MissingFolderWriteLog(const std::string& folder,
                                  const std::string& error_line,
                                  const std::string& system_text);

// The lines as zelnettest prints them without --json and without colour:
// an indented line after four spaces.
std::vector<std::string> PlainLines(const Log& log);

// Equal logs, or a message that shows where they part (a limit run has
// thousands of lines, too many to print whole).
testing::AssertionResult SameLog(const Log& actual, const Log& expected);

}  // namespace zel_test

#endif  // TESTS_SUPPORT_EXPECTED_LOG_H_
