#include "cli/run_summary.h"

#include <algorithm>

#include "netwrite/log_lines.h"

namespace cli {

bool FileSummary::failed() const {
  return !created || failed_block.has_value() ||
         (size_checked && consistent != true);
}

bool SummaryCollector::logged_error() const {
  return std::any_of(files_.begin(), files_.end(),
                     [](const FileSummary& file) { return file.failed(); });
}

void SummaryCollector::OnTurnStart(const netwrite::TurnStart& event) {
  files_.push_back(FileSummary{});
  files_.back().file_index = event.file_index;
}

void SummaryCollector::OnCreation(const netwrite::Creation& event) {
  FileSummary& file = files_.back();
  file.created = event.usable;
  if (!event.usable) SetError(file, event.error_code);
}

void SummaryCollector::OnBlockStart(const netwrite::BlockStart& /*event*/) {
  ++files_.back().blocks_tried;
}

// Only the first failure of a file is summed up.
void SummaryCollector::OnBlockEnd(const netwrite::BlockEnd& event) {
  FileSummary& file = files_.back();
  const bool written = event.written();
  file.blocks.push_back({event.size, written, event.elapsed});
  if (written) {
    ++file.blocks_written;
    file.largest_written = std::max(file.largest_written, event.size);
    file.total_written += event.size;
  } else if (!file.failed_block) {
    file.failed_block = event.size;
    file.failed_count = event.count;
    SetError(file, event.error_code);
  }
}

void SummaryCollector::OnFileClose(const netwrite::FileClose& /*event*/) {}

void SummaryCollector::OnSizeCheckStart(
    const netwrite::SizeCheckStart& /*event*/) {
  files_.back().size_checked = true;
}

void SummaryCollector::OnSizeCheck(const netwrite::SizeCheck& event) {
  FileSummary& file = files_.back();
  if (event.outcome == netwrite::SizeCheck::Outcome::kMeasured) {
    file.expected = event.expected;
    file.actual = event.actual;
    file.consistent = event.consistent();
    return;
  }
  file.size_check_error =
      api_.Widen(netwrite::SizeCheckFailureText(api_, event));
}

void SummaryCollector::SetError(FileSummary& file, std::int32_t code) {
  file.error_code = code;
  file.error_text = api_.Widen(netwrite::SystemMessageText(api_, code));
}

}  // namespace cli
