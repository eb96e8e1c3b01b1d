#include "tests/support/expected_log.h"

#include <algorithm>
#include <string_view>

namespace zel_test {
namespace {

constexpr const char* kCreationLines[] = {
    "Creating buffered test file on network drive",
    "Creating non-buffered test file on network drive",
};

// Reads a JSON string starting after its opening quotation mark; the
// printer escapes only quotation marks, backslashes and control
// characters.
std::optional<std::string> ReadJsonString(std::string_view json,
                                          std::size_t& at) {
  std::string out;
  while (at < json.size()) {
    const char c = json[at++];
    if (c == '"') return out;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (at >= json.size()) return std::nullopt;
    const char escaped = json[at++];
    switch (escaped) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u':
        if (at + 4 > json.size()) return std::nullopt;
        out += static_cast<char>(
            std::stoi(std::string(json.substr(at, 4)), nullptr, 16));
        at += 4;
        break;
      default:
        out += escaped;
    }
  }
  return std::nullopt;
}

std::optional<bool> ReadFlag(std::string_view json, std::string_view name,
                             std::size_t& at) {
  const std::string key = ", \"" + std::string(name) + "\": ";
  if (json.substr(at, key.size()) != key) return std::nullopt;
  at += key.size();
  for (const bool value : {true, false}) {
    const std::string_view word = value ? "true" : "false";
    if (json.substr(at, word.size()) == word) {
      at += word.size();
      return value;
    }
  }
  return std::nullopt;
}

// A block's outcome line ends with the write call's time, which no
// expected log can know: read past it.
void SkipElapsed(std::string_view json, std::size_t& at) {
  constexpr std::string_view kKey = ", \"elapsed_us\": ";
  if (json.substr(at, kKey.size()) != kKey) return;
  std::size_t end = at + kKey.size();
  while (end < json.size() &&
         ((json[end] >= '0' && json[end] <= '9') || json[end] == '.')) {
    ++end;
  }
  at = end;
}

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
  constexpr std::string_view kStart = "{\"text\": \"";
  if (json.rfind(kStart, 0) != 0) return std::nullopt;
  std::size_t at = kStart.size();
  LogLine line;
  const std::optional<std::string> text = ReadJsonString(json, at);
  if (!text) return std::nullopt;
  line.text = *text;
  const std::optional<bool> indented = ReadFlag(json, "indented", at);
  if (!indented) return std::nullopt;
  const std::optional<bool> error = ReadFlag(json, "error", at);
  if (!error) return std::nullopt;
  SkipElapsed(json, at);
  if (json.substr(at) != "}") return std::nullopt;
  line.indented = *indented;
  line.error = *error;
  return line;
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
