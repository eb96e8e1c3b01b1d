// The steps the tests share: the network path, the test file names, the
// guard that closes a handle on every way out, the creation of a test file
// and one timed block, each reported to the run's listener.
#ifndef NETWRITE_RUN_STEPS_H_
#define NETWRITE_RUN_STEPS_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "netwrite/run_events.h"
#include "netwrite/system/file_api.h"

namespace netwrite {

inline constexpr int kTestFileCount = 2;

// The path field's text narrowed to the thread's 8-bit character set, with
// a backslash appended unless its last byte already is one. Nothing else is
// changed: no trimming, no check of the folder, "/" is not a backslash.
std::string NetworkPath(FileApi& api, std::u16string_view path_text);

// network path + "zeltest" + index + ".txt".
std::string TestFileName(const std::string& network_path, int file_index);

// Whether another run (or another program) holds one of the folder's test
// files now: the exclusive read-only open of a file that exists is refused
// as held elsewhere. Touches no test file: each one that is there is only
// opened read-only and closed again, never created, emptied or written.
bool TestFilesHeldElsewhere(FileApi& api, const std::string& network_path);

// File index 1 is opened without the system's caching.
inline bool IsUnbuffered(int file_index) { return file_index == 1; }

// The time since `start` on the steady clock.
std::chrono::nanoseconds Since(std::chrono::steady_clock::time_point start);

// The wall-clock time, for the run's start and end as reported.
inline SystemTime SystemClockNow() { return std::chrono::system_clock::now(); }

// Closes a usable handle on every way out of the code that opened it. It
// takes the handle the moment the open returned it, before anything is
// reported: a listener that throws there (a view that cannot take another
// line) would otherwise leave the file open and locked, and every later run
// in the same process would find it busy.
class HeldHandle {
 public:
  explicit HeldHandle(FileApi& api) : api_(api) {}
  HeldHandle(FileApi& api, FileHandle handle) : api_(api) { Hold(handle); }
  HeldHandle(const HeldHandle&) = delete;
  HeldHandle& operator=(const HeldHandle&) = delete;
  // On a way out where nobody asks for the close's outcome: a run that an
  // exception ended, or a handle through which nothing was written.
  ~HeldHandle() { Release(); }

  // Takes charge of a usable handle; an unusable one is never closed.
  void Hold(FileHandle handle) {
    if (IsUsable(handle)) handle_ = handle;
  }
  FileHandle handle() const { return handle_; }

  // The close as a step of the run: timed, reported as FileClosed. Does
  // nothing when no handle is held (any more).
  void Close(RunListener& listener);

 private:
  // Closes the handle if one is held; its outcome is not asked for.
  void Release();

  FileApi& api_;
  FileHandle handle_ = kInvalidHandle;
};

// How long a new test file is kept from every other opening: until its
// handle closes, or until the read-back that verify opens before that
// close has ended (FileApi::CreateHeldTestFile).
enum class FileHold { kWhileOpen, kUntilReadBack };

// Opens a file's turn: its start, the creation of `file_name` (file index
// 1 unbuffered) with its error code taken at once, and its report. A usable
// handle is handed to `file` before anything is reported. Returns true when
// the handle is usable.
bool CreateTestFile(RunListener& listener, FileApi& api,
                    const std::string& file_name, int file_index,
                    HeldHandle& file, FileHold hold = FileHold::kWhileOpen);

// Writes one block of n bytes from `buffer` with one call, at the file's
// current position, and reports its start and its end (`offset` only
// describes where it lands; `buffer_alignment` is the alignment the buffer
// was given, 0 for none). A write that raises instead of returning ends
// with the last error code read once right after it and count -1, never a
// stale earlier count. The write call alone is timed, on the steady clock.
// Returns true when the write returned exactly n.
bool WriteReportedBlock(RunListener& listener, FileApi& api, FileHandle handle,
                        const std::byte* buffer, std::int32_t n,
                        std::int64_t offset = 0,
                        std::uint32_t buffer_alignment = 0);

// The alignment the write and limit tests give the buffers of the file open
// on `handle`: 0 (none: the heap's) for heap buffers; for aligned ones what
// the system asks of unbuffered writes' buffers on that file, or
// kDirectIoAlignment where it does not say.
std::uint32_t TestBlockAlignment(FileApi& api, FileHandle handle,
                                 BlockBuffers buffers);

// The write and limit tests' block: a fresh buffer of n bytes, from the
// heap as the system's ordinary allocation places it (alignment 0) or at an
// address that is a multiple of `alignment`, written with
// WriteReportedBlock and released on every way out; std::bad_alloc from it
// propagates before anything is reported.
bool WriteTestBlock(RunListener& listener, FileApi& api, FileHandle handle,
                    std::int32_t n, std::uint32_t alignment = 0);

}  // namespace netwrite

#endif  // NETWRITE_RUN_STEPS_H_
