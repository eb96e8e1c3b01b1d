#include "netwrite/unit_census.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace netwrite {
namespace {

bool SameRun(const UnitStamp& a, const UnitStamp& b) {
  return a.run_id == b.run_id && a.started_ms == b.started_ms;
}

}  // namespace

void RunClaims::Add(const Claim& claim) {
  const auto same = std::find_if(claims_.begin(), claims_.end(),
                                 [&claim](const Claim& known) {
                                   return known.run_id == claim.run_id &&
                                          known.started_ms == claim.started_ms;
                                 });
  if (same == claims_.end()) {
    claims_.push_back(claim);
  } else {
    same->units += claim.units;
  }
}

void RunClaims::Add(const RunClaims& other) {
  for (const Claim& claim : other.claims_) Add(claim);
}

std::optional<RunClaims::Claim> RunClaims::Leading() const {
  const auto leading = std::max_element(claims_.begin(), claims_.end(),
                                        [](const Claim& a, const Claim& b) {
                                          if (a.units != b.units)
                                            return a.units < b.units;
                                          if (a.started_ms != b.started_ms)
                                            return a.started_ms < b.started_ms;
                                          return a.run_id < b.run_id;
                                        });
  if (leading == claims_.end()) return std::nullopt;
  return *leading;
}

std::optional<RunClaims::Claim> RunClaims::Of(std::uint64_t run_id) const {
  std::optional<Claim> found;
  for (const Claim& claim : claims_) {
    if (claim.run_id != run_id) continue;
    if (!found || claim.units > found->units) found = claim;
  }
  return found;
}

std::optional<UnitStamp> UnitCensus::Stretch::Next() const {
  if (!first) return std::nullopt;
  UnitStamp next = *first;
  next.offset += units * static_cast<std::int64_t>(kUnitSize);
  return next;
}

void UnitCensus::Take(const std::byte* data, std::size_t n,
                      std::int64_t offset) {
  std::size_t at = 0;
  for (; at + kUnitSize <= n; at += kUnitSize) {
    TakeUnit(data + at, offset + static_cast<std::int64_t>(at));
  }
  if (at < n)
    TakeOther(data + at, n - at, offset + static_cast<std::int64_t>(at));
}

// Nearly every unit continues the stretch before it: one unit made and
// compared settles it.
void UnitCensus::TakeUnit(const std::byte* unit, std::int64_t offset) {
  if (!stretches_.empty()) {
    Stretch& last = stretches_.back();
    const std::optional<UnitStamp> next = last.Next();
    if (next && IsStampedAs(*next, unit)) {
      ++last.units;
      return;
    }
  }
  if (const std::optional<UnitStamp> stamp = ReadWholeStamp(unit)) {
    stretches_.push_back(Stretch{offset, 1, stamp, {}});
    return;
  }
  TakeOther(unit, kUnitSize, offset);
}

void UnitCensus::TakeOther(const std::byte* unit, std::size_t n,
                           std::int64_t offset) {
  stretches_.push_back(
      Stretch{offset, 1, std::nullopt, std::vector<std::byte>(unit, unit + n)});
}

void UnitCensus::Append(UnitCensus&& later) {
  auto from = later.stretches_.begin();
  if (!stretches_.empty() && from != later.stretches_.end()) {
    Stretch& last = stretches_.back();
    const std::optional<UnitStamp> next = last.Next();
    const std::int64_t end =
        last.offset + last.units * static_cast<std::int64_t>(kUnitSize);
    if (next && from->first && *next == *from->first && end == from->offset) {
      last.units += from->units;
      ++from;
    }
  }
  stretches_.insert(stretches_.end(), std::make_move_iterator(from),
                    std::make_move_iterator(later.stretches_.end()));
}

RunClaims UnitCensus::Claims() const {
  RunClaims claims;
  for (const Stretch& stretch : stretches_) {
    std::optional<UnitStamp> stamp = stretch.first;
    if (!stamp && stretch.bytes.size() == kUnitSize) {
      stamp = ReadClaimedStamp(stretch.bytes.data());
    }
    if (stamp) claims.Add({stamp->run_id, stamp->started_ms, stretch.units});
  }
  return claims;
}

// A stretch of the expected run's units at their own offsets is intact as
// it stands; every other unit is made again (or taken as it came) for the
// checker's own judgement, which is verify's.
void UnitCensus::Replay(ReadBackChecker& checker,
                        const UnitStamp& expected) const {
  std::byte unit[kUnitSize];
  for (const Stretch& stretch : stretches_) {
    if (!stretch.first) {
      checker.Take(stretch.bytes.data(), stretch.bytes.size());
      continue;
    }
    const UnitStamp& first = *stretch.first;
    if (SameRun(first, expected) && first.file_index == expected.file_index &&
        first.offset == stretch.offset) {
      checker.TakeKnownIntact(stretch.units *
                              static_cast<std::int64_t>(kUnitSize));
      continue;
    }
    for (std::int64_t i = 0; i < stretch.units; ++i) {
      UnitStamp stamp = first;
      stamp.offset += i * static_cast<std::int64_t>(kUnitSize);
      StampUnit(stamp, unit);
      checker.Take(unit, kUnitSize);
    }
  }
}

}  // namespace netwrite
