#include "netwrite/census_crew.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "netwrite/stamped_units.h"

namespace netwrite {
namespace {

// Below this the caller takes a read's units alone: waking the crew costs
// more than it saves.
constexpr std::size_t kCrewBytes = 256 * 1024;
constexpr unsigned kMostThreads = 4;

}  // namespace

unsigned CensusCrew::HelpersHere() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads) - 1;
}

CensusCrew::CensusCrew(unsigned helpers) {
  for (unsigned i = 0; i < helpers; ++i) {
    try {
      helpers_.emplace_back(&CensusCrew::Work, this, i + 1);
    } catch (const std::system_error&) {
      break;  // the threads that started do the work
    }
  }
  parts_.resize(helpers_.size() + 1);
}

CensusCrew::~CensusCrew() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void CensusCrew::Take(UnitCensus& census, const std::byte* data, std::size_t n,
                      std::int64_t offset) {
  if (helpers_.empty() || n < kCrewBytes) {
    census.Take(data, n, offset);
    return;
  }
  const std::size_t parts = parts_.size();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    data_ = data;
    n_ = n;
    offset_ = offset;
    part_size_ = (n / kUnitSize + parts - 1) / parts * kUnitSize;
    working_ = static_cast<unsigned>(helpers_.size());
    ++job_;
  }
  wake_.notify_all();
  TakePart(0);
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return working_ == 0; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  for (UnitCensus& part : parts_) census.Append(std::exchange(part, {}));
}

// The last part takes what is left, a unit read in part included.
void CensusCrew::TakePart(unsigned part) {
  const std::size_t from = std::min(n_, part * part_size_);
  const std::size_t to =
      part + 1 == parts_.size() ? n_ : std::min(n_, from + part_size_);
  parts_[part].Take(data_ + from, to - from,
                    offset_ + static_cast<std::int64_t>(from));
}

void CensusCrew::Work(unsigned part) {
  std::uint64_t done = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || job_ != done; });
    if (stopping_) return;
    done = job_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      TakePart(part);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    if (--working_ == 0) finished_.notify_one();
  }
}

}  // namespace netwrite
