#include "cli/replaced_file.h"

#include "cli/standard_streams.h"

namespace cli {

std::string ReplacedFile::Commit(std::string_view content) {
  const int error = WriteDurably(fd_, content);
  fd_ = -1;
  const std::string reason = error != 0 ? ErrorText(error) : MoveOverFinal();
  if (!reason.empty()) {
    Discard();
    return reason;
  }
  // The new file now bears the final name: an ending by signal must leave
  // it there.
  KeepWhenEndedBySignal(temp_path_.c_str());
  temp_path_.clear();
  return std::string();
}

}  // namespace cli
