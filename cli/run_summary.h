// What a run came to, file by file, gathered from its log as the lines go
// by: the answer an administrator wants from thousands of lines (did each
// file take every block, and if not, which block failed and why), with the
// duration of every write call for the chart.
#ifndef CLI_RUN_SUMMARY_H_
#define CLI_RUN_SUMMARY_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/summary_printer.h"
#include "cli/timed_file_api.h"
#include "netwrite/log_sink.h"
#include "netwrite/run_steps.h"

namespace cli {

enum class TestKind { kWrite, kLimit };

// One block as its outcome line reported it.
struct BlockOutcome {
  std::int32_t size = 0;
  bool written = false;  // the write returned exactly `size`
  // The write call alone; absent when the file layer made no call.
  std::optional<std::chrono::nanoseconds> elapsed;
};

// One test file's turn.
struct FileSummary {
  int file_index = 0;
  bool created = false;
  std::int32_t blocks_tried = 0;
  std::int32_t blocks_written = 0;
  std::int32_t largest_written = 0;  // 0 when no block went through
  std::int64_t total_written = 0;    // the blocks written in full
  // The first block that did not go through, with the count its write
  // returned (-1 for a failed call).
  std::optional<std::int32_t> failed_block;
  std::optional<std::int32_t> failed_count;
  // The error line of the failed creation, or else of the first failed
  // block.
  std::optional<std::int32_t> error_code;
  std::u16string error_text;
  // The write test's size check. `consistent` stays empty when the check
  // could not tell, and `size_check_error` then holds the reason.
  bool size_checked = false;
  std::optional<std::int64_t> expected;
  std::optional<std::int64_t> actual;
  std::optional<bool> consistent;
  std::u16string size_check_error;
  std::vector<BlockOutcome> blocks;

  bool buffered() const { return !netwrite::IsUnbuffered(file_index); }
  // Whether anything about this file went wrong.
  bool failed() const;
};

// Sits between a run and the printer: reads every line for the summary,
// attaches the write call's duration to each block's outcome line, and
// hands the line on, or keeps it back when only the summary is wanted.
// The lines are recognised by their fixed texts, which never change.
class RunFollower : public netwrite::LogSink {
 public:
  // `printer` is null when no log line is to be printed.
  RunFollower(SummaryPrinter* printer, TimedFileApi& timer)
      : printer_(printer), timer_(timer) {}

  void AddLog(const std::u16string& text, bool indented, bool error) override;

  const std::vector<FileSummary>& files() const { return files_; }
  // Whether any error line went by, printed or not.
  bool logged_error() const { return logged_error_; }

 private:
  // What the next error line explains.
  enum class Awaiting { kNothing, kCreationError, kBlockError };

  // Returns the write's duration when the line is a block's outcome.
  std::optional<std::chrono::nanoseconds> Follow(const std::u16string& text,
                                                 bool error);
  void StartFile(int file_index);
  std::optional<std::chrono::nanoseconds> BlockDone(bool written,
                                                    std::int32_t count);
  void ErrorLine(const std::u16string& text);
  void SizeCheckLine(const std::u16string& text, bool error);

  SummaryPrinter* printer_;
  TimedFileApi& timer_;
  std::vector<FileSummary> files_;
  Awaiting awaiting_ = Awaiting::kNothing;
  std::int32_t current_block_ = 0;
  bool in_size_check_ = false;
  bool logged_error_ = false;
};

}  // namespace cli

#endif  // CLI_RUN_SUMMARY_H_
