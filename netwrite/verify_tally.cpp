#include "netwrite/verify_tally.h"

#include <algorithm>

namespace netwrite {
namespace {

std::optional<std::int32_t> ErrorOf(const StepResult& result) {
  if (result.ok) return std::nullopt;
  return result.error_code;
}

}  // namespace

bool VerifyFileOutcome::clean() const {
  return created && !failed_block && !flush_error && !close_error &&
         !open_error && !read_error && compared && finding.intact() &&
         finding.verified_bytes == written_size;
}

void VerifyTally::OnEvent(const VerifyEvent& event) {
  std::visit([this](const auto& e) { Take(e); }, event);
}

bool VerifyTally::failed() const {
  return std::any_of(files_.begin(), files_.end(),
                     [](const VerifyFileOutcome& f) { return !f.clean(); });
}

void VerifyTally::Take(const TurnStart& event) {
  VerifyFileOutcome file;
  file.file_index = event.file_index;
  file.file_name = event.file_name;
  files_.push_back(file);
}

void VerifyTally::Take(const Creation& event) {
  VerifyFileOutcome& file = files_.back();
  file.created = event.usable;
  if (!event.usable) file.create_error = event.error_code;
}

void VerifyTally::Take(const VerifyBlockWritten& event) {
  VerifyFileOutcome& file = files_.back();
  if (event.written.count == event.size) {
    ++file.blocks_written;
    return;
  }
  file.failed_block = event.size;
  file.failed_count = event.written.count;
  file.write_error = event.written.error_code;
}

void VerifyTally::Take(const VerifyFlushed& event) {
  files_.back().flush_error = ErrorOf(event.result);
}

void VerifyTally::Take(const VerifyClosed& event) {
  files_.back().close_error = ErrorOf(event.result);
}

void VerifyTally::Take(const VerifyReadBackOpened& event) {
  VerifyFileOutcome& file = files_.back();
  const FileHandle handle = event.opened.handle;
  if (handle == kInvalidHandle || handle == 0) {
    file.open_error = event.opened.error_code;
  }
  file.uncached = event.opened.uncached;
}

void VerifyTally::Take(const VerifyReadBackDone& event) {
  if (!event.ok) files_.back().read_error = event.error_code;
}

void VerifyTally::Take(const VerifyCompared& event) {
  VerifyFileOutcome& file = files_.back();
  file.compared = true;
  file.written_size = event.written_size;
  file.finding = event.finding;
}

}  // namespace netwrite
