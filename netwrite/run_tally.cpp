#include "netwrite/run_tally.h"

#include <algorithm>
#include <variant>

#include "netwrite/run_steps.h"

namespace netwrite {
namespace {

std::optional<std::int32_t> ErrorOf(const StepResult& result) {
  if (result.ok) return std::nullopt;
  return result.error_code;
}

// A missing file is one that disappeared only when it was there: created,
// and closed without an error that would explain the loss.
void NoteMissing(FileTally& file, bool missing) {
  file.disappeared = missing && file.created && !file.close_error;
}

bool StepFailed(const FileTally& file) {
  return file.failed_block || file.flush_error || file.close_error ||
         file.open_error || file.read_error;
}

// Bytes that the share accepted came back otherwise or not at all (the file
// disappeared), or the file holds more than was written (an old file that
// was not emptied). Units beyond what the
// share accepted are missing because they were never written, not lost.
bool DataLost(const FileTally& file) {
  if (file.disappeared && file.accepted > 0) return true;
  if (!file.compared) return false;
  if (file.finding.extra_bytes > 0) return true;
  return file.finding.first_bad_offset &&
         *file.finding.first_bad_offset < file.accepted;
}

Verdict WriteVerdict(const FileTally& file) {
  const bool failed = file.failed_block || file.close_error ||
                      (file.size_checked && file.consistent != true);
  return failed ? Verdict::kFailed : Verdict::kPassed;
}

// Once another run has emptied the file and written its own units, what the
// file holds tells nothing of what the share kept of this run's: no unit is
// lost, and the file was not tested.
Verdict VerifyVerdict(const FileTally& file) {
  const bool overwritten = file.overwritten();
  if (!overwritten && DataLost(file)) return Verdict::kLost;
  if (StepFailed(file)) return Verdict::kFailed;
  if (!file.compared || overwritten) return Verdict::kUntested;
  return file.whole_and_intact() ? Verdict::kIntact : Verdict::kFailed;
}

// Stamp writes and reads nothing back: every step went through, or not.
Verdict StampVerdict(const FileTally& file) {
  const bool failed = file.failed_block || file.flush_error || file.close_error;
  return failed ? Verdict::kFailed : Verdict::kPassed;
}

// A check judges what a file holds as verify does, against everything a
// stamp writes. A file that is not there is lost while the other one is
// there, and untested when neither is: nothing was stamped, or the folder
// is another.
Verdict CheckVerdict(const FileTally& file) {
  if (file.absent) {
    return file.no_test_files ? Verdict::kUntested : Verdict::kLost;
  }
  return VerifyVerdict(file);
}

bool ReadsBack(TestKind test) {
  return test == TestKind::kVerify || test == TestKind::kCheck;
}

// Higher is worse.
int Severity(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPassed:
    case Verdict::kIntact:
      return 0;
    case Verdict::kUntested:
      return 1;
    case Verdict::kFailed:
      return 2;
    case Verdict::kLost:
      return 3;
    case Verdict::kTimedOut:
      break;
  }
  return 4;
}

}  // namespace

bool FileTally::buffered() const { return !IsUnbuffered(file_index); }

std::optional<std::int32_t> FileTally::create_error() const {
  return created ? std::nullopt : error_code;
}

std::optional<std::int32_t> FileTally::write_error() const {
  return failed_block ? error_code : std::nullopt;
}

bool FileTally::cut_short_without_code() const {
  return failed_block && failed_count.value_or(-1) >= 0 &&
         error_code.value_or(0) == 0;
}

bool FileTally::overwritten() const {
  return compared && finding.overwritten_by.has_value();
}

bool FileTally::written_intact() const {
  return compared && ReadBackCompared{written_size, finding}.written_intact();
}

bool FileTally::whole_and_intact() const {
  return compared && ReadBackCompared{written_size, finding}.whole_and_intact();
}

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPassed:
      return "passed";
    case Verdict::kIntact:
      return "intact";
    case Verdict::kFailed:
      return "failed";
    case Verdict::kLost:
      return "lost";
    case Verdict::kUntested:
      return "untested";
    case Verdict::kTimedOut:
      break;
  }
  return "timed_out";
}

Verdict FileVerdict(const FileTally& file, TestKind test) {
  if (file.cut_short_by_time_limit) return Verdict::kTimedOut;
  if (test == TestKind::kCheck) return CheckVerdict(file);
  if (!file.created) {
    return file.held_elsewhere ? Verdict::kUntested : Verdict::kFailed;
  }
  switch (test) {
    case TestKind::kVerify:
      return VerifyVerdict(file);
    case TestKind::kStamp:
      return StampVerdict(file);
    default:
      return WriteVerdict(file);
  }
}

Verdict RunVerdict(const std::vector<FileTally>& files, TestKind test) {
  if (files.empty()) return Verdict::kUntested;
  Verdict worst = ReadsBack(test) ? Verdict::kIntact : Verdict::kPassed;
  for (const FileTally& file : files) {
    const Verdict verdict = FileVerdict(file, test);
    if (Severity(verdict) > Severity(worst)) worst = verdict;
  }
  return worst;
}

void RunTally::CutShortByTimeLimit() {
  if (ended_) return;
  timed_out_ = true;
  if (!files_.empty()) current().cut_short_by_time_limit = true;
}

void RunTally::OnEvent(const RunEvent& event) {
  std::visit([this](const auto& e) { Take(e); }, event);
}

void RunTally::Take(const RunStarted& event) {
  test_ = event.test;
  buffers_ = event.buffers;
  run_id_ = event.run_id;
  started_ = event.started;
}

void RunTally::Take(const TurnStart& event) {
  FileTally file;
  file.file_index = event.file_index;
  file.file_name = event.file_name;
  file.buffers = buffers_;
  files_.push_back(file);
  current_ = files_.size() - 1;
}

// A file that was not there is judged with the other: the folder holds no
// test file when neither was.
void RunTally::Take(const CheckedRun& event) {
  checked_run_ = event;
  run_id_ = event.run_id.value_or(0);
  const bool none = std::all_of(files_.begin(), files_.end(),
                                [](const FileTally& f) { return f.absent; });
  for (FileTally& file : files_) file.no_test_files = none;
}

void RunTally::Take(const FileJudging& event) {
  const auto judged = std::find_if(files_.begin(), files_.end(),
                                   [&event](const FileTally& file) {
                                     return file.file_index == event.file_index;
                                   });
  if (judged != files_.end()) current_ = judged - files_.begin();
}

void RunTally::Take(const Creation& event) {
  FileTally& file = current();
  file.created = event.usable;
  if (event.usable) return;
  file.held_elsewhere = event.held_elsewhere;
  file.error_code = event.error_code;
}

void RunTally::Take(const BlockStart& /*event*/) { ++current().blocks_tried; }

// Only the first failure of a file is summed up.
void RunTally::Take(const BlockEnd& event) {
  FileTally& file = current();
  const bool written = event.written();
  file.blocks.push_back({event.size, written, event.elapsed});
  file.buffer_alignment = event.buffer_alignment;
  if (event.count > 0) {
    // The limit test rewrites the file from its start: what it holds is
    // the last block, not the sum.
    file.accepted =
        test_ == TestKind::kLimit ? event.count : file.accepted + event.count;
  }
  if (written) {
    ++file.blocks_written;
    file.largest_written = std::max(file.largest_written, event.size);
    file.total_written += event.size;
  } else if (!file.failed_block) {
    file.failed_block = event.size;
    file.failed_count = event.count;
    file.failed_buffer_address = event.buffer_address;
    file.error_code = event.error_code;
  }
}

void RunTally::Take(const FileFlushed& event) {
  current().flush_error = ErrorOf(event.result);
}

void RunTally::Take(const FileClosed& event) {
  current().close_error = ErrorOf(event.result);
}

void RunTally::Take(const SizeCheckStart& /*event*/) {
  current().size_checked = true;
}

void RunTally::Take(const SizeCheck& event) {
  FileTally& file = current();
  NoteMissing(file, event.file_missing);
  file.size_check = event;
  if (event.outcome != SizeCheck::Outcome::kMeasured) return;
  file.expected = event.expected;
  file.actual = event.actual;
  file.consistent = event.consistent();
}

void RunTally::Take(const ReadBackOpened& event) {
  FileTally& file = current();
  if (!IsUsable(event.opened.handle)) file.open_error = event.opened.error_code;
  NoteMissing(file, event.file_missing);
  file.absent = test_ == TestKind::kCheck && event.file_missing;
  file.uncached = event.opened.uncached;
  file.client_cache = event.opened.client_cache;
}

void RunTally::Take(const ReadBackDone& event) {
  if (!event.ok) current().read_error = event.error_code;
}

void RunTally::Take(const ReadBackCompared& event) {
  FileTally& file = current();
  file.compared = true;
  file.written_size = event.written_size;
  file.finding = event.finding;
  // What a check reads was written by a run that it did not see: every
  // byte counts as accepted, so that any bad unit is data lost.
  if (test_ == TestKind::kCheck) file.accepted = event.written_size;
}

}  // namespace netwrite
