// The check: verify's second half on its own. It reads back the test files
// that a folder holds, written by a stamp or verify run on this client,
// another client or the server itself, perhaps before a restart of the
// server, and judges every unit against the run named, or else the run
// that most units claim. It only ever opens the files read-only, with no
// lock or share mode that keeps another opening out: it never creates,
// empties or writes anything.
#ifndef NETWRITE_CHECK_RUN_H_
#define NETWRITE_CHECK_RUN_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netwrite/run_events.h"
#include "netwrite/run_steps.h"
#include "netwrite/stamped_units.h"
#include "netwrite/system/file_api.h"

namespace netwrite {

// The runs that the units of some files claim (ReadClaimedStamp), counted.
class RunCensus {
 public:
  struct Claim {
    std::uint64_t run_id = 0;
    std::int64_t started_ms = 0;
    std::int64_t units = 0;
  };

  // Counts the claims of the whole units among n bytes.
  void Count(const std::byte* data, std::size_t n);
  void Add(const RunCensus& other);

  // The run that most units claim; of two that as many claim, the one that
  // started later (a file replaced by an older run's reads as stale).
  std::optional<Claim> Leading() const;
  // The claims of one run, if any unit makes one.
  std::optional<Claim> Of(std::uint64_t run_id) const;

 private:
  void Add(const Claim& claim);

  std::vector<Claim> claims_;  // a few runs at most, in practice one
};

class CheckRun {
 public:
  // `run_id`: the run the files are judged against; without one, the run
  // that most of their units claim.
  CheckRun(FileApi& api, RunListener& listener,
           std::optional<std::uint64_t> run_id);

  // The whole check of the folder typed as the path: each test file read
  // back and told as found (or as not there), then both judged.
  void Run(std::u16string_view path_text);

 private:
  // What the read-back of one file brought.
  struct FileRead {
    bool read = false;  // opened, and read back (in full or in part)
    ReadBackDone done;
    std::optional<std::int64_t> size;
    RunCensus census;
    std::vector<std::byte> data;
  };

  void ReadFile(const std::string& file_name, int file_index);
  void ReadOpenFile(FileHandle handle, int file_index);
  // The run to judge against, from the name given or the census.
  CheckedRun ChooseRun() const;
  void Judge(int file_index, const CheckedRun& run);

  FileApi& api_;
  RunListener& listener_;
  std::optional<std::uint64_t> run_id_;
  AlignedBlock buffer_;   // a read's bytes
  AlignedBlock written_;  // a file as the judged run wrote it
  std::array<FileRead, kTestFileCount> files_;
};

// A CheckRun started now.
void RunCheckTest(std::u16string_view path_text, FileApi& api,
                  RunListener& listener, std::optional<std::uint64_t> run_id);

}  // namespace netwrite

#endif  // NETWRITE_CHECK_RUN_H_
