// The stamp test, and the half of verify it is: each test file created and
// written as stamped units (see stamped_units.h) from aligned buffers,
// flushed and closed as steps of their own, and left for a check to read
// back later, from this client, another one or the server itself
// (check_run.h). The run ends with the id that check needs.
#ifndef NETWRITE_STAMP_RUN_H_
#define NETWRITE_STAMP_RUN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "netwrite/run_events.h"
#include "netwrite/run_steps.h"
#include "netwrite/stamped_units.h"
#include "netwrite/system/file_api.h"

namespace netwrite {

// The bytes each test file should hold: the write test's five blocks.
std::int64_t VerifyWrittenSize();

// The largest block, whose size the read-back's reads take too.
std::int32_t LargestWriteBlock();

// A stamped run's start as its units carry it: milliseconds since 1970.
std::int64_t StampMilliseconds(SystemTime time);

// What file `file_index` of a run holds in its units.
UnitStamp FileStamp(std::uint64_t run_id, SystemTime started, int file_index);

// Writes the test files of one run: verify's and stamp's first half.
class StampedFileWriter {
 public:
  StampedFileWriter(FileApi& api, RunListener& listener, std::uint64_t run_id,
                    SystemTime started);

  // The buffers, once for the run: std::bad_alloc when there is no memory.
  void Allocate();

  // Creates file `file_index` as `file_name` (held as `hold` says; `file`
  // takes the handle), writes its blocks and flushes it. Returns false when
  // it could not be created, and nothing was written.
  bool CreateAndWrite(const std::string& file_name, int file_index,
                      HeldHandle& file, FileHold hold);

  // The whole file as it is meant to be, for the read-back's comparison:
  // the last file written.
  const std::byte* written() const { return written_.data(); }
  // The buffer the blocks went out from, for the read-back's reads.
  AlignedBlock& buffer() { return buffer_; }

 private:
  void WriteBlocks(FileHandle handle, int file_index);
  void Flush(FileHandle handle);

  FileApi& api_;
  RunListener& listener_;
  std::uint64_t run_id_;
  SystemTime started_;
  AlignedBlock buffer_;   // one block on its way out, or a read's bytes
  AlignedBlock written_;  // the whole file as it is meant to be
};

class StampRun {
 public:
  StampRun(FileApi& api, RunListener& listener, std::uint64_t run_id,
           SystemTime started);

  // The whole run for the folder typed as the path: each file created,
  // written, flushed and closed; a file that could not be created is
  // skipped, and after a failed write no further block is written, but
  // the file is still flushed and closed.
  void Run(std::u16string_view path_text);

 private:
  FileApi& api_;
  RunListener& listener_;
  std::uint64_t run_id_;
  SystemTime started_;
  StampedFileWriter writer_;
};

// A StampRun with a new run id, started now.
void RunStampTest(std::u16string_view path_text, FileApi& api,
                  RunListener& listener);

}  // namespace netwrite

#endif  // NETWRITE_STAMP_RUN_H_
