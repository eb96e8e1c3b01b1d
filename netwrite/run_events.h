// What a test run did, step by step, as facts: the runs report each step to
// an observer, which may render it as log lines (LogRenderer in
// log_lines.h), sum it up, time it or chart it, without reading text back.
#ifndef NETWRITE_RUN_EVENTS_H_
#define NETWRITE_RUN_EVENTS_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "netwrite/system/file_api.h"

namespace netwrite {

// A test file's turn begins, before its creation is tried.
struct TurnStart {
  int file_index = 0;
  bool buffered = true;
  std::string file_name;  // 8-bit, as handed to the system
};

// The creation returned. `usable` is false for INVALID_HANDLE_VALUE and for
// 0; error_code was read right after the call.
struct Creation {
  int file_index = 0;
  FileHandle handle = kInvalidHandle;
  bool usable = false;
  std::int32_t error_code = 0;
};

// A block is about to be written: its buffer is allocated, the write call
// comes next. An observer that shows it at once keeps a hanging write
// visible.
struct BlockStart {
  std::int32_t size = 0;
};

// The write call came back. A call that raised instead of returning has
// count -1 and the thread's last error code, read once right after it.
// `elapsed` is the write call alone, on the steady clock.
struct BlockEnd {
  std::int32_t size = 0;
  std::int32_t count = -1;
  std::int32_t error_code = 0;
  bool raised = false;
  std::chrono::nanoseconds elapsed{0};

  bool written() const { return count == size; }
};

// The test file's handle was closed at the end of its turn. A failed close
// (a write-behind that the share refused, a server gone) carries the code
// read right after the call: data written earlier may be lost.
struct FileClose {
  bool ok = true;
  std::int32_t error_code = 0;
};

// The write test's size check begins, before the file is opened again.
struct SizeCheckStart {
  std::string file_name;
  std::int64_t expected = 0;
};

// What the size check found: the size, or why it could not tell.
struct SizeCheck {
  enum class Outcome {
    kMeasured,        // `actual` holds the size
    kOpenFailed,      // the exclusive open failed with error_code
    kSizeUnreadable,  // the size query failed with error_code
    kOtherFailure,    // a netwrite::Exception; `message` holds its text
  };
  Outcome outcome = Outcome::kMeasured;
  std::int64_t expected = 0;
  std::int64_t actual = 0;
  std::int32_t error_code = 0;
  std::string full_path;  // for the two failures with a code
  std::string message;    // for kOtherFailure, 8-bit text

  bool consistent() const {
    return outcome == Outcome::kMeasured && actual == expected;
  }
};

// Told every step of a run, in order, on the run's thread. A call may throw;
// the exception then ends the run as any exception the tests do not catch,
// after the open file is closed.
class RunObserver {
 public:
  virtual ~RunObserver() = default;

  virtual void OnTurnStart(const TurnStart& event) = 0;
  virtual void OnCreation(const Creation& event) = 0;
  virtual void OnBlockStart(const BlockStart& event) = 0;
  virtual void OnBlockEnd(const BlockEnd& event) = 0;
  virtual void OnFileClose(const FileClose& event) = 0;
  virtual void OnSizeCheckStart(const SizeCheckStart& event) = 0;
  virtual void OnSizeCheck(const SizeCheck& event) = 0;
};

}  // namespace netwrite

#endif  // NETWRITE_RUN_EVENTS_H_
