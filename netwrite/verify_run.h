// The verify test: stamp and check in one process. It writes the write
// test's five blocks to each test file as stamped units (stamp_run.h),
// flushes and closes the file as steps of their own, waits if asked (for a
// client that uploads after the close), opens it again and reads it back
// past this machine's cache where the system allows, and compares unit by
// unit (read_back.h). It tells not only whether a folder accepts writes but
// whether it keeps what it accepted.
#ifndef NETWRITE_VERIFY_RUN_H_
#define NETWRITE_VERIFY_RUN_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "netwrite/run_events.h"
#include "netwrite/run_steps.h"
#include "netwrite/stamp_run.h"
#include "netwrite/stamped_units.h"
#include "netwrite/system/file_api.h"

namespace netwrite {

class VerifyRun {
 public:
  // `run_id` and `started` are stamped into every unit the run writes.
  // `settle`: how long to wait after each file's close before it is read
  // back, for a client that uploads after the close (none when zero).
  VerifyRun(FileApi& api, RunListener& listener, std::uint64_t run_id,
            SystemTime started,
            std::chrono::milliseconds settle = std::chrono::milliseconds(0));

  // The whole run for the folder typed as the path. Every failure of a file
  // operation is reported as an event and the run goes on with the next
  // step that still makes sense: a file that could not be created is
  // skipped; after a failed write no further block is written, but the
  // file is still flushed, closed and read back, so that the report says
  // what the folder kept. std::bad_alloc (no memory for the buffer) and
  // whatever the listener throws end the run, after open files are closed.
  void Run(std::u16string_view path_text);

 private:
  void RunFile(const std::string& network_path, int file_index);
  // Opens the file again to read it back and closes `writer`, reported as
  // its close; `reader` takes the read-back's handle. Returns the open's
  // event, to be told after the close.
  ReadBackOpened OpenToReadBack(const std::string& file_name,
                                HeldHandle& writer, HeldHandle& reader);
  // With a settle time: closes `writer`, waits, then opens the file again.
  ReadBackOpened SettleAndOpen(const std::string& file_name, HeldHandle& writer,
                               HeldHandle& reader);
  // Opens the closed file to read it back; `reader` takes the handle.
  ReadBackOpened OpenAfterClose(const std::string& file_name,
                                HeldHandle& reader);
  // Reads the file open on `handle` and compares it with what was written.
  void ReadBack(FileHandle handle, int file_index);

  FileApi& api_;
  RunListener& listener_;
  std::uint64_t run_id_;
  SystemTime started_;
  std::chrono::milliseconds settle_;
  StampedFileWriter writer_;
};

// A VerifyRun with a new run id, started now.
void RunVerifyTest(
    std::u16string_view path_text, FileApi& api, RunListener& listener,
    std::chrono::milliseconds settle = std::chrono::milliseconds(0));

}  // namespace netwrite

#endif  // NETWRITE_VERIFY_RUN_H_
