#include "tests/support/expected_log.h"

#include <algorithm>
#include <string_view>

#include "tests/support/json_line_reader.h"

namespace zel_test {
namespace {

constexpr const char* kCreationLines[] = {
    "Creating buffered test file on network drive",
    "Creating non-buffered test file on network drive",
};

std::string Describe(const LogLine& line) {
  return std::string(line.indented ? "    " : "") + "\"" + line.text + "\"" +
         (line.error ? " (red)" : "");
}

}  // namespace

void PrintTo(const LogLine& line, std::ostream* out) { *out << Describe(line); }

std::ostream& operator<<(std::ostream& out, const LogLine& line) {
  return out << Describe(line);
}

std::string CreationText(int file_index) { return kCreationLines[file_index]; }

std::string WritingText(std::int64_t n) {
  return "Writing block (" + std::to_string(n) + ")";
}

std::optional<LogLine> ParseJsonLine(const std::string& json) {
  const std::optional<json_line::Line> line = json_line::ReadLine(json);
  if (!line) return std::nullopt;
  return LogLine{json_line::BytesOf(line->text), line->indented, line->error};
}

ExpectedLog& ExpectedLog::Add(std::string text, bool indented, bool error) {
  lines_.push_back({std::move(text), indented, error});
  return *this;
}

ExpectedLog& ExpectedLog::Created(int file_index) {
  Add("", false, false);
  Add(CreationText(file_index), false, false);
  return Add("File created.", true, false);
}

ExpectedLog& ExpectedLog::NotCreated(int file_index,
                                     const std::string& error_line) {
  Add("", false, false);
  Add(CreationText(file_index), false, false);
  Add("Invalid file handle returned: 4294967295", true, true);
  return Add(error_line, true, true);
}

ExpectedLog& ExpectedLog::Written(std::int32_t n) {
  Add(WritingText(n), true, false);
  return Add("Block written.", true, false);
}

ExpectedLog& ExpectedLog::Failed(std::int32_t n, std::int32_t count,
                                 const std::string& error_line) {
  Add(WritingText(n), true, false);
  Add("Block write failed.  BytesWritten: " + std::to_string(count), true,
      true);
  return Add(error_line, true, true);
}

ExpectedLog& ExpectedLog::CloseFailed(const std::string& error_line) {
  return Add(error_line, true, true);
}

ExpectedLog& ExpectedLog::AllWriteBlocks() {
  for (const std::int32_t n : kWriteBlocks) Written(n);
  return *this;
}

ExpectedLog& ExpectedLog::LimitBlocksUpTo(std::int32_t last_block) {
  for (std::int32_t block = 1; block <= last_block; ++block) {
    Written(block * kLimitUnit);
  }
  return *this;
}

ExpectedLog& ExpectedLog::SizeHeading() {
  Add("", false, false);
  return Add("Comparing file size", false, false);
}

ExpectedLog& ExpectedLog::SizeConsistent() {
  SizeHeading();
  return Add("File size is consistent.", true, false);
}

ExpectedLog& ExpectedLog::SizeInconsistent(std::int32_t expected,
                                           std::int64_t actual) {
  SizeHeading();
  return Add(
      "File size is inconsistent.  Expected: " + std::to_string(expected) +
          "  Actual: " + std::to_string(actual),
      true, true);
}

ExpectedLog& ExpectedLog::SizeOpenFailed(const std::string& full_path,
                                         const std::string& system_text) {
  SizeHeading();
  return Add("Cannot open file \"" + full_path + "\". " + system_text, true,
             true);
}

ExpectedLog WholeWriteLog(const std::string& close_error) {
  ExpectedLog expected;
  for (const int file : {0, 1}) {
    expected.Created(file).AllWriteBlocks();
    if (!close_error.empty()) expected.CloseFailed(close_error);
    expected.SizeConsistent();
  }
  return expected;
}

ExpectedLog WholeLimitLog(const std::string& close_error) {
  ExpectedLog expected;
  for (const int file : {0, 1}) {
    expected.Created(file).LimitBlocksUpTo(kLimitBlocks);
    if (!close_error.empty()) expected.CloseFailed(close_error);
  }
  return expected;
}

ExpectedLog MissingFolderWriteLog(const std::string& folder,
                                  const std::string& error_line,
                                  const std::string& system_text) {
  ExpectedLog expected;
  for (const int file : {0, 1}) {
    expected.NotCreated(file, error_line)
        .SizeOpenFailed(folder + "zeltest" + std::to_string(file) + ".txt",
                        system_text);
  }
  return expected;
}

std::vector<std::string> PlainLines(const Log& log) {
  std::vector<std::string> lines;
  for (const LogLine& line : log) {
    lines.push_back((line.indented ? "    " : "") + line.text);
  }
  return lines;
}

testing::AssertionResult SameLog(const Log& actual, const Log& expected) {
  const auto [left, right] = std::mismatch(actual.begin(), actual.end(),
                                           expected.begin(), expected.end());
  if (left == actual.end() && right == expected.end()) {
    return testing::AssertionSuccess();
  }
  const std::size_t at = static_cast<std::size_t>(left - actual.begin());
  auto failure = testing::AssertionFailure();
  failure << "logs differ at line " << at + 1 << " of " << actual.size()
          << " (expected " << expected.size() << " lines)\n";
  const std::size_t from = at >= 3 ? at - 3 : 0;
  for (std::size_t i = from; i < at + 4; ++i) {
    failure << "  " << i + 1 << ": actual   "
            << (i < actual.size() ? Describe(actual[i]) : "(none)") << "\n"
            << "  " << i + 1 << ": expected "
            << (i < expected.size() ? Describe(expected[i]) : "(none)") << "\n";
  }
  return failure;
}

}  // namespace zel_test
