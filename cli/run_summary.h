// What a run came to, file by file, gathered from its events as they come:
// the answer an administrator wants from thousands of lines (did each
// file take every block, and if not, which block failed and why), with the
// duration of every write call for the chart.
#ifndef CLI_RUN_SUMMARY_H_
#define CLI_RUN_SUMMARY_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "netwrite/system/file_api.h"
#include "netwrite/run_events.h"
#include "netwrite/run_steps.h"

namespace cli {

enum class TestKind { kWrite, kLimit };

// One block as its write call ended.
struct BlockOutcome {
  std::int32_t size = 0;
  bool written = false;  // the write returned exactly `size`
  // The write call alone.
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
  // The close at the end of the turn, when it failed: what was written
  // may not have been kept.
  std::optional<std::int32_t> close_error;
  std::u16string close_error_text;
  std::vector<BlockOutcome> blocks;

  bool buffered() const { return !netwrite::IsUnbuffered(file_index); }
  // Whether anything about this file went wrong.
  bool failed() const;
};

// Gathers the summary from a run's events as they come, file by file.
class SummaryCollector : public netwrite::RunObserver {
 public:
  // `api` gives the system's texts for the error codes.
  explicit SummaryCollector(netwrite::FileApi& api) : api_(api) {}

  void OnTurnStart(const netwrite::TurnStart& event) override;
  void OnCreation(const netwrite::Creation& event) override;
  void OnBlockStart(const netwrite::BlockStart& event) override;
  void OnBlockEnd(const netwrite::BlockEnd& event) override;
  void OnFileClose(const netwrite::FileClose& event) override;
  void OnSizeCheckStart(const netwrite::SizeCheckStart& event) override;
  void OnSizeCheck(const netwrite::SizeCheck& event) override;

  const std::vector<FileSummary>& files() const { return files_; }
  // Whether the run logged an error line, printed or not: every failure
  // that a file's summary counts is one.
  bool logged_error() const;

 private:
  void SetError(FileSummary& file, std::int32_t code);
  std::u16string SystemText(std::int32_t code);

  netwrite::FileApi& api_;
  std::vector<FileSummary> files_;
};

}  // namespace cli

#endif  // CLI_RUN_SUMMARY_H_
