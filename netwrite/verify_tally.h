// What a verify run came to, file by file, gathered from its events: the
// facts a summary needs, and whether anything was lost or any step failed.
#ifndef NETWRITE_VERIFY_TALLY_H_
#define NETWRITE_VERIFY_TALLY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "netwrite/verify_events.h"

namespace netwrite {

struct VerifyFileOutcome {
  int file_index = 0;
  std::string file_name;
  bool created = false;
  std::optional<std::int32_t> create_error;
  std::int32_t blocks_written = 0;
  // The first block that was not written in full: its size, the count its
  // write returned (-1 for a failed call) and the call's error code.
  std::optional<std::int32_t> failed_block;
  std::optional<std::int32_t> failed_count;
  std::optional<std::int32_t> write_error;
  std::optional<std::int32_t> flush_error;
  std::optional<std::int32_t> close_error;
  std::optional<std::int32_t> open_error;  // of the read-back's open
  std::optional<std::int32_t> read_error;
  bool uncached = false;  // read back past the client's cache
  bool compared = false;
  std::int64_t written_size = 0;
  ReadBackFinding finding;

  // Whether every byte was read back as written and no step failed.
  bool clean() const;
};

class VerifyTally : public VerifyListener {
 public:
  void OnEvent(const VerifyEvent& event) override;

  const std::vector<VerifyFileOutcome>& files() const { return files_; }
  // Whether anything was lost or any step failed, in any file.
  bool failed() const;

 private:
  void Take(const VerifyStarted&) {}
  void Take(const TurnStart& event);
  void Take(const Creation& event);
  void Take(const VerifyBlockStarted&) {}
  void Take(const VerifyBlockWritten& event);
  void Take(const VerifyFlushed& event);
  void Take(const VerifyClosed& event);
  void Take(const VerifyReadBackStarted&) {}
  void Take(const VerifyReadBackOpened& event);
  void Take(const VerifyReadBackDone& event);
  void Take(const VerifyCompared& event);

  std::vector<VerifyFileOutcome> files_;
};

}  // namespace netwrite

#endif  // NETWRITE_VERIFY_TALLY_H_
