// The verify test: writes the write test's five blocks to each test file
// as stamped units (see stamped_units.h), flushes and closes the file as
// steps of their own, opens it again and reads it back past this machine's
// cache where the system allows, and compares unit by unit. It tells not
// only whether a folder accepts writes but whether it keeps what it
// accepted.
#ifndef NETWRITE_VERIFY_RUN_H_
#define NETWRITE_VERIFY_RUN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "netwrite/system/file_api.h"
#include "netwrite/verify_events.h"

namespace netwrite {

// The bytes each test file should hold: the write test's five blocks.
std::int64_t VerifyWrittenSize();

class VerifyRun {
 public:
  VerifyRun(FileApi& api, VerifyListener& listener, std::uint64_t run_id)
      : api_(api), listener_(listener), run_id_(run_id) {}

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
  void WriteBlocks(FileHandle handle, int file_index);
  void ReadBack(const std::string& file_name, int file_index);
  // Reads the open file to its end into the checker; returns the event.
  VerifyReadBackDone ReadAll(FileHandle handle, ReadBackChecker& checker);

  FileApi& api_;
  VerifyListener& listener_;
  std::uint64_t run_id_;
  AlignedBlock buffer_;   // one block on its way out, or a read's bytes
  AlignedBlock written_;  // the whole file as it is meant to be
};

// A VerifyRun with a new run id.
void RunVerifyTest(std::u16string_view path_text, FileApi& api,
                   VerifyListener& listener);

}  // namespace netwrite

#endif  // NETWRITE_VERIFY_RUN_H_
