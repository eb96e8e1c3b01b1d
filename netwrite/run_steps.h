// The steps both tests share: the network path, the test file names, the
// creation of a test file and one block, each reported to the run's
// observer.
#ifndef NETWRITE_RUN_STEPS_H_
#define NETWRITE_RUN_STEPS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "netwrite/system/file_api.h"
#include "netwrite/run_events.h"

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
  std::int32_t running_total = 0;
};

// Closes a test file's handle on every way out of its turn. It holds the
// handle from the moment the creation returned it, before the creation is
// logged: a log that throws there (a view that cannot take another line)
// would otherwise leave the file open and locked, and every later run in the
// same process would find it busy.
class OpenTestFile {
 public:
  explicit OpenTestFile(FileApi& api) : api_(api) {}
  OpenTestFile(const OpenTestFile&) = delete;
  OpenTestFile& operator=(const OpenTestFile&) = delete;
  // On the way out of a run that an exception ends; the run is over, so a
  // failed close there has nobody left to tell.
  ~OpenTestFile() { Release(); }

  // Takes charge of a usable handle; an unusable one is never closed.
  void Hold(FileHandle handle);
  // The regular closing of the run, reported to the observer; a second
  // call does nothing.
  void Close(RunObserver& observer);

 private:
  // Closes the handle if one is held; std::nullopt when none was.
  std::optional<StepResult> Release();

  FileApi& api_;
  FileHandle handle_ = kInvalidHandle;
};

// Opens a file's turn: the turn's start, the file name, the running total
// set to 0, the creation with its error code taken at once, and its report.
// A usable handle is handed to `file` before anything is reported. Returns
// true when the handle is usable.
bool CreateTestFile(RunObserver& observer, FileApi& api,
                    const std::string& network_path, int file_index,
                    TestFileState& state, OpenTestFile& file);

// Writes one block of n bytes with one call, at the file's current position,
// and reports its start and its end. A write that raises instead of returning
// ends with the last error code read once right after it and count -1, never
// a stale earlier count. The write call alone is timed, on the steady clock.
// Returns true when the write returned exactly n. The buffer is a fresh
// allocation released on every way out; std::bad_alloc from it propagates
// before anything is reported.
bool WriteTestBlock(RunObserver& observer, FileApi& api, std::int32_t n,
                    TestFileState& state);

}  // namespace netwrite

#endif  // NETWRITE_RUN_STEPS_H_
