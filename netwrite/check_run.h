// The check: verify's second half on its own. It reads back the test files
// that a folder holds, written by a stamp or verify run on this client,
// another client or the server itself, perhaps before a restart of the
// server, and judges every unit against the run named, or else the run
// that most units claim. It only ever opens the files read-only, with no
// lock or share mode that keeps another opening out: it never creates,
// empties or writes anything. Each file is read once, into a census of its
// units (unit_census.h), from which both the choice of the run and the
// judgement follow.
#ifndef NETWRITE_CHECK_RUN_H_
#define NETWRITE_CHECK_RUN_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netwrite/census_crew.h"
#include "netwrite/run_events.h"
#include "netwrite/run_steps.h"
#include "netwrite/stamped_units.h"
#include "netwrite/system/file_api.h"
#include "netwrite/unit_census.h"

namespace netwrite {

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
    UnitCensus census;
    RunClaims claims;
    // The bytes read beyond what a stamp writes, counted, not judged.
    std::int64_t extra_read = 0;
  };

  // The bytes of one file as its reads bring them, whole units at a time.
  class Taker {
   public:
    Taker(FileRead& file, CensusCrew& crew) : file_(file), crew_(crew) {}
    void Take(const std::byte* data, std::size_t n);
    // The file ended: a unit read in part is taken as it is.
    void End();

   private:
    void TakeUnits(const std::byte* data, std::size_t n);

    FileRead& file_;
    CensusCrew& crew_;
    std::int64_t taken_ = 0;  // bytes handed to the census
    std::byte pending_[kUnitSize];
    std::size_t pending_size_ = 0;
  };

  void ReadFile(const std::string& file_name, int file_index);
  void ReadOpenFile(FileHandle handle, int file_index);
  // The run to judge against, from the name given or the claims.
  CheckedRun ChooseRun() const;
  void Judge(int file_index, const CheckedRun& run);

  FileApi& api_;
  RunListener& listener_;
  std::optional<std::uint64_t> run_id_;
  AlignedBlock buffer_;             // a read's bytes
  std::optional<CensusCrew> crew_;  // for the run, once it has begun
  std::array<FileRead, kTestFileCount> files_;
};

// A CheckRun started now.
void RunCheckTest(std::u16string_view path_text, FileApi& api,
                  RunListener& listener, std::optional<std::uint64_t> run_id);

}  // namespace netwrite

#endif  // NETWRITE_CHECK_RUN_H_
