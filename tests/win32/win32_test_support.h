// Helpers for the tests of the Windows file layer: a sink that records the
// log, expected logs in the layer's own text form, and real folders to run
// in.
#ifndef TESTS_WIN32_WIN32_TEST_SUPPORT_H_
#define TESTS_WIN32_WIN32_TEST_SUPPORT_H_

#include <windows.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "netwrite/log_sink.h"
#include "netwrite/system/file_api.h"
#include "tests/support/expected_log.h"

namespace win32_test {

struct Line {
  std::u16string text;
  bool indented = false;
  bool error = false;

  bool operator==(const Line&) const = default;
};

// Shows a line in a failure message: its flags, then its text with
// anything outside printable ASCII as \u escapes.
void PrintTo(const Line& line, std::ostream* out);

class RecordingSink : public netwrite::LogSink {
 public:
  void AddLog(const std::u16string& text, bool indented, bool error) override {
    lines.push_back({text, indented, error});
  }
  std::vector<Line> lines;
};

// The lines of an expected log as the layer widens its texts (a path and a
// system text in the system's 8-bit character set, as the layer gives them).
std::vector<Line> LinesOf(netwrite::FileApi& api,
                          const zel_test::ExpectedLog& log);

// The error line's text for a code: the code and the layer's system text.
std::string ErrorText(netwrite::FileApi& api, std::int32_t code);

// The system text a line carries must be the trimmed form: not empty, and
// ending in neither a blank, a control character nor a full stop.
bool IsTrimmedSystemText(const std::string& text);

// Byte size of a file by name, or std::nullopt if it cannot be read.
std::optional<std::int64_t> SizeOfFile(const std::string& path);

// Creates a file of the given size (sparse where the file system can).
void MakeFileOfSize(const std::string& path, std::int64_t size);

// Removes the files in a folder, then the folder.
void RemoveFolder(const std::string& folder);

// A fresh, empty folder under the user's temporary folder, removed with
// its files when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path, without a trailing backslash.
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const {
    return path_ + "\\" + name;
  }

 private:
  std::string path_;
};

// The Wine version when the tests run under Wine; empty on Windows.
std::string WineVersion();

// The Windows name of the folder of the Wine prefix, from WINEPREFIX;
// empty when that is not set or the name cannot be converted.
std::string WinePrefixFolder();

}  // namespace win32_test

#endif  // TESTS_WIN32_WIN32_TEST_SUPPORT_H_
