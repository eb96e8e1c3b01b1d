// What the units of a test file are, found in one pass over its bytes
// before anyone knows which run to expect: stretches of whole units exactly
// as a stamp makes them, each stamp following the one before (the same run
// and file, the next offset), and the bytes of every other unit. A check
// reads each file once into it, chooses the run from the claims it counts,
// and then judges the file against that run from the census alone: a
// stretch of the chosen run's units at their own offsets is intact without
// another comparison.
#ifndef NETWRITE_UNIT_CENSUS_H_
#define NETWRITE_UNIT_CENSUS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "netwrite/stamped_units.h"

namespace netwrite {

// The runs that units claim, counted.
class RunClaims {
 public:
  struct Claim {
    std::uint64_t run_id = 0;
    std::int64_t started_ms = 0;
    std::int64_t units = 0;
  };

  void Add(const Claim& claim);
  void Add(const RunClaims& other);

  // The run that most units claim; of two that as many claim, the one that
  // started later (a file replaced by an older run's copy reads as stale).
  std::optional<Claim> Leading() const;
  // The claims of one run, if any unit makes one.
  std::optional<Claim> Of(std::uint64_t run_id) const;

 private:
  std::vector<Claim> claims_;  // a few runs at most, in practice one
};

class UnitCensus {
 public:
  // Takes n bytes of the file that start at `offset`, a multiple of
  // kUnitSize: whole units, and fewer bytes only for the file's last unit.
  void Take(const std::byte* data, std::size_t n, std::int64_t offset);

  // Appends the census of the bytes that follow these.
  void Append(UnitCensus&& later);

  // The runs the units claim: every whole stamped unit, and every other
  // unit whose head still names a run (ReadClaimedStamp).
  RunClaims Claims() const;

  // Hands the units to `checker`, judging against `expected`, in order.
  void Replay(ReadBackChecker& checker, const UnitStamp& expected) const;

 private:
  struct Stretch {
    std::int64_t offset = 0;
    std::int64_t units = 0;
    // The first unit's stamp, for a stretch of whole stamped units.
    std::optional<UnitStamp> first;
    // The bytes of a unit that is not whole and stamped (one unit).
    std::vector<std::byte> bytes;

    // The stamp the next unit has if it continues this stretch.
    std::optional<UnitStamp> Next() const;
  };

  // Takes one whole unit at `offset`.
  void TakeUnit(const std::byte* unit, std::int64_t offset);
  void TakeOther(const std::byte* unit, std::size_t n, std::int64_t offset);

  std::vector<Stretch> stretches_;
};

}  // namespace netwrite

#endif  // NETWRITE_UNIT_CENSUS_H_
