// A log sink that keeps every line, for comparing whole logs.
#ifndef TESTS_NETWRITE_RECORDING_SINK_H_
#define TESTS_NETWRITE_RECORDING_SINK_H_

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "netwrite/log_sink.h"
#include "tests/support/expected_log.h"

namespace netwrite_test {

// ASCII in these tests; other characters as '?'.
using Line = zel_test::LogLine;

// Shorthands for expected logs.
inline Line Blank() { return {"", false, false}; }
inline Line Head(std::string text) { return {std::move(text), false, false}; }
inline Line Step(std::string text) { return {std::move(text), true, false}; }
inline Line Red(std::string text) { return {std::move(text), true, true}; }

class RecordingSink : public netwrite::LogSink {
 public:
  void AddLog(const std::u16string& text, bool indented, bool error) override {
    std::string ascii;
    for (const char16_t c : text)
      ascii += c < 0x80 ? static_cast<char>(c) : '?';
    lines.push_back({ascii, indented, error});
    wide.push_back(text);
  }

  std::vector<Line> lines;
  std::vector<std::u16string> wide;
};

// A sink whose view is full from its line number `full_at` on (counted from
// 1): that line and every later one throw, as a view that cannot take
// another line does. The lines before it are kept.
class FullAtLineSink : public RecordingSink {
 public:
  explicit FullAtLineSink(std::size_t full_at) : full_at_(full_at) {}
  void AddLog(const std::u16string& text, bool indented, bool error) override {
    if (lines.size() + 1 >= full_at_) throw std::length_error("log is full");
    RecordingSink::AddLog(text, indented, error);
  }

 private:
  std::size_t full_at_;
};

}  // namespace netwrite_test

#endif  // TESTS_NETWRITE_RECORDING_SINK_H_
