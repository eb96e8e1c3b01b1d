#include "cli/run_summary.h"

#include <algorithm>
#include <string_view>

namespace cli {
namespace {

constexpr std::u16string_view kCreationLines[netwrite::kTestFileCount] = {
    u"Creating buffered test file on network drive",
    u"Creating non-buffered test file on network drive",
};
constexpr std::u16string_view kInvalidHandle =
    u"Invalid file handle returned: ";
constexpr std::u16string_view kWritingBlock = u"Writing block (";
constexpr std::u16string_view kBlockWritten = u"Block written.";
constexpr std::u16string_view kBlockFailed =
    u"Block write failed.  BytesWritten: ";
constexpr std::u16string_view kErrorLine = u"Error ";
constexpr std::u16string_view kComparing = u"Comparing file size";
constexpr std::u16string_view kConsistent = u"File size is consistent.";
constexpr std::u16string_view kInconsistent =
    u"File size is inconsistent.  Expected: ";
constexpr std::u16string_view kActual = u"  Actual: ";

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A signed decimal number at the start of `text` (as the log writes
// numbers: an optional "-", digits); `used` is how many units it took.
std::optional<std::int64_t> LeadingNumber(std::u16string_view text,
                                          std::size_t& used) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative) ++at;
  std::int64_t value = 0;
  const std::size_t first_digit = at;
  // 19 digits fit any 64-bit value the log can hold.
  while (at < text.size() && at - first_digit < 19 && text[at] >= u'0' &&
         text[at] <= u'9') {
    value = value * 10 + (text[at++] - u'0');
  }
  if (at == first_digit) return std::nullopt;
  used = at;
  return negative ? -value : value;
}

// The whole of `text` as one number.
std::optional<std::int64_t> WholeNumber(std::u16string_view text) {
  std::size_t used = 0;
  const std::optional<std::int64_t> value = LeadingNumber(text, used);
  if (!value || used != text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool FileSummary::failed() const {
  return !created || failed_block.has_value() ||
         (size_checked && consistent != true);
}

void RunFollower::AddLog(const std::u16string& text, bool indented,
                         bool error) {
  logged_error_ = logged_error_ || error;
  const std::optional<std::chrono::nanoseconds> elapsed = Follow(text, error);
  if (printer_ == nullptr) return;
  if (elapsed) printer_->SetNextElapsed(*elapsed);
  printer_->AddLog(text, indented, error);
}

std::optional<std::chrono::nanoseconds> RunFollower::Follow(
    const std::u16string& text, bool error) {
  for (int index = 0; index < netwrite::kTestFileCount; ++index) {
    if (text == kCreationLines[index]) {
      StartFile(index);
      return std::nullopt;
    }
  }
  // Nothing before a file's creation line belongs to a file.
  if (files_.empty()) return std::nullopt;
  FileSummary& file = files_.back();
  if (text == kComparing) {
    in_size_check_ = true;
    file.size_checked = true;
  } else if (in_size_check_) {
    SizeCheckLine(text, error);
  } else if (text == u"File created.") {
    file.created = true;
  } else if (error && StartsWith(text, kInvalidHandle)) {
    awaiting_ = Awaiting::kCreationError;
  } else if (StartsWith(text, kWritingBlock)) {
    std::size_t used = 0;
    const std::optional<std::int64_t> size = LeadingNumber(
        std::u16string_view(text).substr(kWritingBlock.size()), used);
    current_block_ = static_cast<std::int32_t>(size.value_or(0));
    ++file.blocks_tried;
  } else if (text == kBlockWritten) {
    return BlockDone(true, current_block_);
  } else if (error && StartsWith(text, kBlockFailed)) {
    const std::optional<std::int64_t> count =
        WholeNumber(std::u16string_view(text).substr(kBlockFailed.size()));
    return BlockDone(false, static_cast<std::int32_t>(count.value_or(-1)));
  } else if (error && StartsWith(text, kErrorLine)) {
    ErrorLine(text);
  }
  return std::nullopt;
}

void RunFollower::StartFile(int file_index) {
  files_.push_back(FileSummary{});
  files_.back().file_index = file_index;
  awaiting_ = Awaiting::kNothing;
  current_block_ = 0;
  in_size_check_ = false;
}

std::optional<std::chrono::nanoseconds> RunFollower::BlockDone(
    bool written, std::int32_t count) {
  FileSummary& file = files_.back();
  const std::optional<std::chrono::nanoseconds> elapsed =
      timer_.TakeLastWrite();
  file.blocks.push_back({current_block_, written, elapsed});
  if (written) {
    ++file.blocks_written;
    file.largest_written = std::max(file.largest_written, current_block_);
    file.total_written += current_block_;
  } else if (!file.failed_block) {
    file.failed_block = current_block_;
    file.failed_count = count;
    awaiting_ = Awaiting::kBlockError;
  }
  return elapsed;
}

// "Error %d: %s". A write that raised logs one before its failure line as
// well; only the one after the failure line carries the code the failure is
// judged by, and only the first failure of a file is summed up.
void RunFollower::ErrorLine(const std::u16string& text) {
  if (awaiting_ == Awaiting::kNothing) return;
  awaiting_ = Awaiting::kNothing;
  const std::u16string_view rest =
      std::u16string_view(text).substr(kErrorLine.size());
  std::size_t used = 0;
  const std::optional<std::int64_t> code = LeadingNumber(rest, used);
  if (!code || rest.substr(used, 2) != u": ") return;
  FileSummary& file = files_.back();
  file.error_code = static_cast<std::int32_t>(*code);
  file.error_text = std::u16string(rest.substr(used + 2));
}

void RunFollower::SizeCheckLine(const std::u16string& text, bool error) {
  FileSummary& file = files_.back();
  if (text == kConsistent) {
    file.consistent = true;
    file.expected = file.total_written;
    file.actual = file.total_written;
    return;
  }
  if (StartsWith(text, kInconsistent)) {
    const std::u16string_view numbers =
        std::u16string_view(text).substr(kInconsistent.size());
    std::size_t used = 0;
    const std::optional<std::int64_t> expected = LeadingNumber(numbers, used);
    const std::size_t actual_at = numbers.find(kActual);
    if (expected && actual_at == used) {
      file.expected = expected;
      file.actual = WholeNumber(numbers.substr(actual_at + kActual.size()));
      file.consistent = false;
      return;
    }
  }
  // The size check's only other line: why the file could not be measured.
  if (error && file.size_check_error.empty()) file.size_check_error = text;
}

}  // namespace cli
