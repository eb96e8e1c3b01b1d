// What a run came to, file by file, gathered from its events as they come,
// for all three tests: the facts a summary, a chart or a monitor needs (did
// each file take every block, and if not, which block failed and why; what
// the read-back found), and one verdict per file and per run from which
// every answer the front ends give follows. Error codes only: each front end
// looks up the texts it shows.
#ifndef NETWRITE_RUN_TALLY_H_
#define NETWRITE_RUN_TALLY_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "netwrite/run_events.h"
#include "netwrite/stamped_units.h"

namespace netwrite {

// One block as its write call ended.
struct BlockOutcome {
  std::int32_t size = 0;
  bool written = false;  // the write returned exactly `size`
  // The write call alone.
  std::optional<std::chrono::nanoseconds> elapsed;
};

// One test file's turn.
struct FileTally {
  int file_index = 0;
  std::string file_name;  // 8-bit, with its folder
  bool created = false;
  // The creation failed because another opening holds the file (another
  // run, another program): the file was not tested.
  bool held_elsewhere = false;
  // The run's time limit ran out during this file's turn.
  bool cut_short_by_time_limit = false;
  // Where the blocks' buffers came from, and the alignment asked of them
  // (0: none, as the heap gave them).
  BlockBuffers buffers = BlockBuffers::kHeap;
  std::uint32_t buffer_alignment = 0;
  std::int32_t blocks_tried = 0;
  std::int32_t blocks_written = 0;
  std::int32_t largest_written = 0;  // 0 when no block went through
  std::int64_t total_written = 0;    // the blocks written in full
  // Bytes the share accepted: the blocks written in full and what a block
  // cut short reported written.
  std::int64_t accepted = 0;
  // The first block that did not go through, with the count its write
  // returned (-1 for a failed call) and the call's error code.
  std::optional<std::int32_t> failed_block;
  std::optional<std::int32_t> failed_count;
  // Where that block's buffer lay in memory.
  std::optional<std::uintptr_t> failed_buffer_address;
  // The error of the failed creation, or else of the first failed block.
  std::optional<std::int32_t> error_code;
  std::vector<BlockOutcome> blocks;
  // Verify flushes before it closes.
  std::optional<std::int32_t> flush_error;
  // The close at the end of the turn, when it failed: what was written may
  // not have been kept.
  std::optional<std::int32_t> close_error;
  // The write test's size check. `consistent` stays empty when the check
  // could not tell; `size_check` then says why.
  bool size_checked = false;
  std::optional<std::int64_t> expected;
  std::optional<std::int64_t> actual;
  std::optional<bool> consistent;
  std::optional<SizeCheck> size_check;
  // The file was written and closed without error, and was not there at the
  // size check or the read-back: the share did not keep it.
  bool disappeared = false;
  // Verify's wait between the close and the read-back, when it waited.
  std::optional<std::chrono::milliseconds> settled;
  // Verify's read-back.
  std::optional<std::int32_t> open_error;  // of the read-back's open
  std::optional<std::int32_t> read_error;
  bool uncached = false;  // the system took the request to bypass its cache
  // A cache of the client's own that the request does not reach.
  ClientCache client_cache = ClientCache::kNone;
  bool compared = false;
  std::int64_t written_size = 0;
  ReadBackFinding finding;
  // Check: the file was not there to read back, and whether the other one
  // was not either (the folder holds no test files).
  bool absent = false;
  bool no_test_files = false;
  // Check: the file's size and the run most of its units claim, as found.
  std::optional<FileFound> found;

  bool buffered() const;
  // The creation's error when it failed, else nothing.
  std::optional<std::int32_t> create_error() const;
  // The first failed block's error, else nothing.
  std::optional<std::int32_t> write_error() const;
  // The first failed block was cut short without an error code: the code
  // read after it is no error.
  bool cut_short_without_code() const;
  // Every byte written was read back as written.
  bool written_intact() const;
  // ... and nothing more was there.
  bool whole_and_intact() const;
  // Read back past every cache of this machine that is known: the system
  // took the request, and no client cache is known to ignore it.
  bool read_past_caches() const {
    return uncached && client_cache == ClientCache::kNone;
  }
  // The read-back found units of another run that started later.
  bool overwritten() const;
};

// What a test file's turn, or a whole run, came to:
//  kPassed    write, limit: every step went through;
//  kIntact    verify, check: every byte read back as written, every step
//             went through;
//  kFailed    a step failed (a refused creation, a block, a flush, a close,
//             a size check, a read), and nothing was found lost;
//  kLost      verify, check: bytes the share accepted were not read back as
//             written (or more bytes were there than were written); check:
//             also a test file not there while the other one is;
//  kUntested  the file was not tested: another opening held it, or (verify)
//             another run that started later wrote over it before it was
//             read back; check: the folder holds no test file at all;
//  kTimedOut  the run did not end in the time it was given.
enum class Verdict { kPassed, kIntact, kFailed, kLost, kUntested, kTimedOut };

// "passed", "intact", "failed", "lost", "untested", "timed_out".
const char* VerdictName(Verdict verdict);

// Whether the verdict says the share did what was asked.
inline bool IsGood(Verdict verdict) {
  return verdict == Verdict::kPassed || verdict == Verdict::kIntact;
}

Verdict FileVerdict(const FileTally& file, TestKind test);

// The run's verdict from its files': the worst of them, data lost before a
// failed step before an untested file. A run without files is untested.
Verdict RunVerdict(const std::vector<FileTally>& files, TestKind test);

// Gathers the tally from a run's events.
class RunTally : public RunListener {
 public:
  void OnEvent(const RunEvent& event) override;

  TestKind test() const { return test_; }
  BlockBuffers buffers() const { return buffers_; }
  // Verify's and stamp's run id, the run check judged against; 0 for the
  // other tests (and for a check that found no run).
  std::uint64_t run_id() const { return run_id_; }
  // Check: the run judged against, as told once both files were read.
  const std::optional<CheckedRun>& checked_run() const { return checked_run_; }
  const std::optional<SystemTime>& started() const { return started_; }
  const std::optional<SystemTime>& ended() const { return ended_; }
  const std::vector<FileTally>& files() const { return files_; }
  Verdict verdict() const {
    return timed_out_ ? Verdict::kTimedOut : RunVerdict(files_, test_);
  }

  // The run's time limit ran out before the run's end: the file whose turn
  // it was is timed_out, and so is the run.
  void CutShortByTimeLimit();

 private:
  void Take(const RunStarted& event);
  void Take(const TurnStart& event);
  void Take(const Creation& event);
  void Take(const BlockStart& event);
  void Take(const BlockEnd& event);
  void Take(const FileFlushed& event);
  void Take(const FileClosed& event);
  void Take(const SizeCheckStart& event);
  void Take(const SizeCheck& event);
  void Take(const Settling& event) { current().settled = event.duration; }
  void Take(const ReadBackStarted&) {}
  void Take(const ReadBackOpened& event);
  void Take(const ReadBackDone& event);
  void Take(const ReadBackCompared& event);
  void Take(const FileFound& event) { current().found = event; }
  void Take(const CheckedRun& event);
  void Take(const FileJudging& event);
  void Take(const RunEnded& event) { ended_ = event.ended; }

  // The file whose step the events tell: the last turn's, or for check's
  // judgements the file named before them.
  FileTally& current() { return files_[current_]; }

  TestKind test_ = TestKind::kWrite;
  BlockBuffers buffers_ = BlockBuffers::kHeap;
  std::uint64_t run_id_ = 0;
  std::optional<SystemTime> started_;
  std::optional<SystemTime> ended_;
  std::vector<FileTally> files_;
  std::size_t current_ = 0;
  std::optional<CheckedRun> checked_run_;
  bool timed_out_ = false;
};

}  // namespace netwrite

#endif  // NETWRITE_RUN_TALLY_H_
