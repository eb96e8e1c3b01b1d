// Threads that make the census of one read's units together, kept for the
// whole check: every unit is made again to be compared, the check's whole
// work beside its reads, and the next read waits for it. A thread started
// for every read would cost a good part of what it saves.
#ifndef NETWRITE_CENSUS_CREW_H_
#define NETWRITE_CENSUS_CREW_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "netwrite/unit_census.h"

namespace netwrite {

class CensusCrew {
 public:
  // Up to `helpers` threads beside the caller's; fewer where the system
  // gives fewer.
  explicit CensusCrew(unsigned helpers);
  CensusCrew(const CensusCrew&) = delete;
  CensusCrew& operator=(const CensusCrew&) = delete;
  ~CensusCrew();

  // The census of n bytes of a file that start at `offset` (as
  // UnitCensus::Take takes them), made in parts by the crew and the calling
  // thread and appended to `census` in order.
  void Take(UnitCensus& census, const std::byte* data, std::size_t n,
            std::int64_t offset);

  // The threads beside the caller's for a check on this machine.
  static unsigned HelpersHere();

 private:
  // A helper's loop: each new job's part `part`, until the crew stops.
  void Work(unsigned part);
  void TakePart(unsigned part);

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::uint64_t job_ = 0;  // counts the jobs handed out
  unsigned working_ = 0;   // helpers not done with the job yet
  bool stopping_ = false;
  // The job: the bytes, and each part's census.
  const std::byte* data_ = nullptr;
  std::size_t n_ = 0;
  std::size_t part_size_ = 0;
  std::int64_t offset_ = 0;
  std::vector<UnitCensus> parts_;
  std::exception_ptr failure_;  // what a helper's part threw
};

}  // namespace netwrite

#endif  // NETWRITE_CENSUS_CREW_H_
