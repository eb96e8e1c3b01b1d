// What the verify test reports as it goes: one event per step, with the
// facts as values (the step's time, the error code read right after the
// failing call, what the read-back found). The log's lines are made from
// these by one renderer (verify_log.h); a test file's turn and its creation
// are the same events as in the other tests (run_events.h); zelnettest's
// summary and JSON are made from the same events, never from the log's text.
#ifndef NETWRITE_VERIFY_EVENTS_H_
#define NETWRITE_VERIFY_EVENTS_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

#include "netwrite/system/file_api.h"
#include "netwrite/run_events.h"
#include "netwrite/stamped_units.h"

namespace netwrite {

// The run's id, stamped into every unit it writes.
struct VerifyStarted {
  std::uint64_t run_id = 0;
};

// A block is about to be written at `offset`.
struct VerifyBlockStarted {
  std::int64_t offset = 0;
  std::int32_t size = 0;
};

// The block's write call returned (count -1: the call failed).
struct VerifyBlockWritten {
  std::int64_t offset = 0;
  std::int32_t size = 0;
  WriteResult written;
  std::chrono::nanoseconds elapsed{};
};

// The flush and the close of the written file.
struct VerifyFlushed {
  StepResult result;
  std::chrono::nanoseconds elapsed{};
};
struct VerifyClosed {
  StepResult result;
  std::chrono::nanoseconds elapsed{};
};

// The read-back of the written file begins.
struct VerifyReadBackStarted {};

// The file was opened again to read it back (handle invalid: it could not
// be, and error_code says why).
struct VerifyReadBackOpened {
  ReadBackResult opened;
  std::chrono::nanoseconds elapsed{};
};

// The read-back ended: at the end of the file, or at a failed read.
struct VerifyReadBackDone {
  std::int64_t bytes_read = 0;
  bool ok = true;
  std::int32_t error_code = 0;  // of the failed read
  std::chrono::nanoseconds elapsed{};
};

// What the comparison found, for `written_size` bytes meant to be there.
struct VerifyCompared {
  std::int64_t written_size = 0;
  ReadBackFinding finding;
};

using VerifyEvent =
    std::variant<VerifyStarted, TurnStart, Creation, VerifyBlockStarted,
                 VerifyBlockWritten, VerifyFlushed, VerifyClosed,
                 VerifyReadBackStarted, VerifyReadBackOpened,
                 VerifyReadBackDone, VerifyCompared>;

// Where a verify run reports its events, as they happen.
class VerifyListener {
 public:
  virtual ~VerifyListener() = default;
  // May throw (a log that cannot take a line); the run then ends, after
  // closing what it has open.
  virtual void OnEvent(const VerifyEvent& event) = 0;
};

}  // namespace netwrite

#endif  // NETWRITE_VERIFY_EVENTS_H_
