// What a test run did, step by step, as facts. All the tests (write,
// limit, verify, stamp, check) report through one listener, one event at a
// time; a listener may render the events as log lines (LogRenderer in
// log_lines.h), sum them up (RunTally in run_tally.h), time them or chart
// them, without reading text back.
#ifndef NETWRITE_RUN_EVENTS_H_
#define NETWRITE_RUN_EVENTS_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "netwrite/stamped_units.h"
#include "netwrite/system/file_api.h"

namespace netwrite {

// Verify is stamp and check in one process: stamp writes the stamped test
// files and leaves them, check reads back whatever test files a folder
// holds, from any client or on the server itself, and judges them.
enum class TestKind { kWrite, kLimit, kVerify, kStamp, kCheck };

// "write", "limit", "verify", "stamp", "check": the test's name on the
// command line.
const char* TestName(TestKind test);

using SystemTime = std::chrono::system_clock::time_point;

// Where the write and limit tests take each block's buffer from:
//  kHeap     a fresh heap block wherever the ordinary allocation puts it
//            (the default, and the windows' only kind);
//  kAligned  a block at an address aligned as the folder asks of
//            unbuffered writes, as a careful program writes.
// Verify always writes from aligned buffers.
enum class BlockBuffers { kHeap, kAligned };

// The run begins, before anything is created. Verify and stamp stamp every
// unit with the run's id and start time; check has the id it was given
// (0 when it is to choose the run from what it finds); the other tests
// have no id (0).
struct RunStarted {
  TestKind test = TestKind::kWrite;
  std::uint64_t run_id = 0;
  SystemTime started;
  BlockBuffers buffers = BlockBuffers::kHeap;
};

// A test file's turn begins, before its creation is tried.
struct TurnStart {
  int file_index = 0;
  bool buffered = true;
  std::string file_name;  // 8-bit, as handed to the system
};

// The creation returned. `usable` is false for INVALID_HANDLE_VALUE and for
// 0; error_code was read right after the call. `held_elsewhere`: it failed
// because another opening holds the file (another run, another program).
struct Creation {
  int file_index = 0;
  FileHandle handle = kInvalidHandle;
  bool usable = false;
  std::int32_t error_code = 0;
  bool held_elsewhere = false;
};

// A block is about to be written at `offset` (verify) or at the file's
// current position (write, limit: offset 0): its buffer is ready, the write
// call comes next. A listener that shows it at once keeps a hanging write
// visible.
struct BlockStart {
  std::int32_t size = 0;
  std::int64_t offset = 0;
};

// The write call came back. A call that raised instead of returning has
// count -1 and the thread's last error code, read once right after it.
// `elapsed` is the write call alone, on the steady clock. A system can
// refuse an unbuffered write for where its buffer lies in memory alone, so
// the buffer's address comes with the block, and the alignment that was
// asked of it (0: none, as the heap gave it).
struct BlockEnd {
  std::int32_t size = 0;
  std::int64_t offset = 0;
  std::int32_t count = -1;
  std::int32_t error_code = 0;
  bool raised = false;
  std::chrono::nanoseconds elapsed{0};
  std::uintptr_t buffer_address = 0;
  std::uint32_t buffer_alignment = 0;

  bool written() const { return count == size; }
  // The write returned fewer bytes than asked for without failing: the
  // code read after it is no error.
  bool cut_short_without_code() const {
    return count >= 0 && count != size && error_code == 0;
  }
};

// The flush of a written file (verify), timed.
struct FileFlushed {
  StepResult result;
  std::chrono::nanoseconds elapsed{0};
};

// The test file's handle was closed as a step of its turn. A failed close
// (a write-behind that the share refused, a server gone) carries the code
// read right after the call: data written earlier may be lost.
struct FileClosed {
  StepResult result;
  std::chrono::nanoseconds elapsed{0};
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
  // The open failed because the file is not there (any more).
  bool file_missing = false;

  bool consistent() const {
    return outcome == Outcome::kMeasured && actual == expected;
  }
};

// Verify waits this long after the close, before the read-back, so that a
// client that uploads after the close has done so, or failed.
struct Settling {
  std::chrono::milliseconds duration{0};
};

// The read-back of a test file begins: verify's of the file it wrote, a
// check's of a file that is there.
struct ReadBackStarted {};

// The file was opened again to read it back (handle unusable: it could not
// be, and error_code says why; `file_missing`: because it is not there).
struct ReadBackOpened {
  ReadBackResult opened;
  std::chrono::nanoseconds elapsed{0};
  bool file_missing = false;
};

// The read-back ended: at the end of the file, or at a failed read.
struct ReadBackDone {
  std::int64_t bytes_read = 0;
  bool ok = true;
  std::int32_t error_code = 0;  // of the failed read
  std::chrono::nanoseconds elapsed{0};
};

// What the comparison found, for `written_size` bytes meant to be there.
struct ReadBackCompared {
  std::int64_t written_size = 0;
  ReadBackFinding finding;

  // Every byte written was read back as written.
  bool written_intact() const {
    return finding.intact() && finding.verified_bytes == written_size;
  }
  // ... and the file holds nothing more.
  bool whole_and_intact() const {
    return written_intact() && finding.extra_bytes == 0;
  }
};

// Check: what a test file holds, told after its read-back and before its
// judgement: its size (from the system where it tells, else the bytes
// read) and the run that most of its whole stamped units claim, with that
// run's start on the writing machine's clock; no run when no unit carries a
// stamp.
struct FileFound {
  int file_index = 0;
  std::int64_t size = 0;
  std::optional<std::uint64_t> run_id;
  std::optional<SystemTime> written;
  std::int64_t claimed_units = 0;  // the units that claim that run
};

// Check: the run whose units the test files are judged against, once both
// files have been read: the one named on the command line, or the one most
// units of both files claim (none when no unit claims any). `written` is
// that run's start on the writing machine's clock, when a unit told it.
struct CheckedRun {
  std::optional<std::uint64_t> run_id;
  std::optional<SystemTime> written;
  bool named = false;  // named by the user, not chosen
  std::int64_t claimed_units = 0;
};

// Check: the judgement of test file `file_index` (its ReadBackCompared)
// comes next. Check judges the files only after reading both.
struct FileJudging {
  int file_index = 0;
};

// The run came to its end (not told when an exception ended it).
struct RunEnded {
  SystemTime ended;
};

using RunEvent = std::variant<RunStarted, TurnStart, Creation, BlockStart,
                              BlockEnd, FileFlushed, FileClosed, SizeCheckStart,
                              SizeCheck, Settling, ReadBackStarted,
                              ReadBackOpened, ReadBackDone, ReadBackCompared,
                              FileFound, CheckedRun, FileJudging, RunEnded>;

// Told every step of a run, in order, on the run's thread. A call may throw
// (a log that cannot take a line); the exception then ends the run as any
// exception the tests do not catch, after the open file is closed.
class RunListener {
 public:
  virtual ~RunListener() = default;
  virtual void OnEvent(const RunEvent& event) = 0;
};

}  // namespace netwrite

#endif  // NETWRITE_RUN_EVENTS_H_
