// The steps both tests share: the network path, the test file names, the
// creation of a test file and its report.
#ifndef NETWRITE_RUN_STEPS_H_
#define NETWRITE_RUN_STEPS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "netwrite/file_api.h"
#include "netwrite/log_lines.h"

namespace netwrite {

inline constexpr int kTestFileCount = 2;

// The path field's text narrowed to the thread's 8-bit character set, with
// a backslash appended unless its last byte already is one. Nothing else is
// changed: no trimming, no check of the folder, "/" is not a backslash.
std::string NetworkPath(FileApi& api, std::u16string_view path_text);

// network path + "zeltest" + index + ".txt".
std::string TestFileName(const std::string& network_path, int file_index);

// File index 1 is opened without the system's caching.
inline bool IsUnbuffered(int file_index) { return file_index == 1; }

// The state of one test file's turn, shared by a run and its block step.
struct TestFileState {
  std::string file_name;
  FileHandle handle = kInvalidHandle;
  std::int32_t error_code = 0;
  std::int32_t written_count = 0;
  std::int32_t running_total = 0;
};

// Opens a file's turn: a blank line, the file name, the running total set
// to 0, the creation with its error code taken at once, the creation line
// and the report of the handle. Returns true when the handle is usable.
bool CreateTestFile(RunLog& log, FileApi& api, const std::string& network_path,
                    int file_index, TestFileState& state);

// Writes one block of n bytes with one call, at the file's current position,
// and logs its announcement and outcome. A write that raises instead of
// returning is logged with the error line for the last error code and then
// judged as a failed write (count -1), never by a stale earlier count. Returns
// true when the write returned exactly n. The buffer is a fresh allocation
// released on every way out; std::bad_alloc from it propagates before anything
// is logged.
bool WriteTestBlock(RunLog& log, FileApi& api, std::int32_t n,
                    TestFileState& state);

// Closes the test file when a run is left by an exception between its
// creation and its regular closing, so that the file is not held open (and
// locked against later runs) for the rest of the process's life.
class OpenTestFile {
 public:
  OpenTestFile(FileApi& api, FileHandle handle) : api_(api), handle_(handle) {}
  OpenTestFile(const OpenTestFile&) = delete;
  OpenTestFile& operator=(const OpenTestFile&) = delete;
  ~OpenTestFile() {
    if (handle_ != kInvalidHandle) api_.Close(handle_);
  }
  void Close() {
    api_.Close(handle_);
    handle_ = kInvalidHandle;
  }

 private:
  FileApi& api_;
  FileHandle handle_;
};

}  // namespace netwrite

#endif  // NETWRITE_RUN_STEPS_H_
