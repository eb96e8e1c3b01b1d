// The data the verify test writes, and how it judges what it reads back.
//
// Every 512-byte unit of a test file is stamped with what it is: the run
// that wrote it, the file's index, its own byte offset in the file, and a
// check value over these; the rest of the unit is pseudo-random bytes
// derived from the stamp (never a zero byte, so that a lone zeroed byte
// always shows), so that neither compression nor deduplication on
// the way can shorten it and any damage to them shows. A unit read back can
// therefore be judged on its own, wherever the client or the server split
// the writes: it either is exactly what was written at its offset, or it
// tells what it holds instead.
#ifndef NETWRITE_STAMPED_UNITS_H_
#define NETWRITE_STAMPED_UNITS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace netwrite {

inline constexpr std::size_t kUnitSize = 512;

// What a unit claims to be: which run wrote it (its id, and its start as
// milliseconds since 1970-01-01 UTC on the writing machine's clock), for
// which test file, at which byte offset.
struct UnitStamp {
  std::uint64_t run_id = 0;
  std::uint32_t file_index = 0;
  std::int64_t offset = 0;
  std::int64_t started_ms = 0;

  bool operator==(const UnitStamp&) const = default;
};

// What a unit read back holds, judged against what was written there:
//  kIntact    exactly the bytes written;
//  kZeroed    zeros where data was written: every byte that differs is 0
//             (a hole, a zeroed page, a single zeroed byte);
//  kMissing   the file ends before the unit (or inside it, after bytes that
//             are intact);
//  kStale     a whole, well-formed unit of another run that started no
//             later than this one (old content);
//  kMisplaced a whole, well-formed unit of this run written for another
//             offset or another test file;
//  kOverwritten a whole, well-formed unit of another run that started
//             later than this one (by the writers' clocks): that run
//             emptied the file and wrote its own after this run wrote.
//  kForeign   anything else: a unit with a wrong stamp, or a right stamp
//             with other non-zero bytes in its fill, or bytes shifted by
//             other than a multiple of 512.
enum class UnitKind {
  kIntact,
  kZeroed,
  kMissing,
  kStale,
  kMisplaced,
  kOverwritten,
  kForeign
};

// "intact", "zeroed", "missing", "stale", "misplaced", "overwritten",
// "foreign".
std::string_view UnitKindName(UnitKind kind);

// A run id that no other run is likely to have: the clocks and the
// system's random source mixed. Never 0.
std::uint64_t NewRunId();

// Fills `unit` (kUnitSize bytes) with the stamped unit.
void StampUnit(const UnitStamp& stamp, std::byte* unit);

// Fills n bytes (a multiple of kUnitSize) with the units of one run and
// file, the first for the byte offset `first.offset` (a multiple of
// kUnitSize), each next one for the offset after it.
void StampUnits(const UnitStamp& first, std::byte* buffer, std::size_t n);

// Whether the kUnitSize bytes at `unit` are exactly what StampUnit makes of
// `stamp`: the unit made word by word and compared as it is made, without
// a copy.
bool IsStampedAs(const UnitStamp& stamp, const std::byte* unit);

// The stamp of a whole unit that is exactly as StampUnit makes it, else
// std::nullopt.
std::optional<UnitStamp> ReadWholeStamp(const std::byte* unit);

// The stamp a unit's head claims, its magic and check value right, its
// fill unread: what the unit says it is, cheap enough to ask of every unit
// of a file whose run is not known yet. std::nullopt for no claim.
std::optional<UnitStamp> ReadClaimedStamp(const std::byte* unit);

// How a whole, well-formed unit of another run is judged:
//  kByStart  stale when that run started no later than the expected one,
//            overwritten when it started later (verify: the expected run
//            wrote the file, so a later run's units came after it);
//  kStale    stale whatever its start (a check against a named run: any
//            other run's units are not what that run left).
enum class OtherRuns { kByStart, kStale };

// The judgement of one unit: its kind and, unless intact, the index of its
// first byte that differs from what was written (for kMissing, the number
// of bytes present).
struct UnitVerdict {
  UnitKind kind = UnitKind::kIntact;
  std::size_t first_bad = 0;
  // kStale, kMisplaced, kOverwritten: the run that wrote the unit.
  std::uint64_t run_id = 0;
};

// Judges the `present` bytes of a unit read back (kUnitSize, or fewer when
// the file ended inside it) against the unit `expected` stamps.
UnitVerdict JudgeUnit(const UnitStamp& expected, const std::byte* unit,
                      std::size_t present,
                      OtherRuns other_runs = OtherRuns::kByStart);

// What the read-back of one file came to.
struct ReadBackFinding {
  std::int64_t verified_bytes = 0;  // bytes read back and compared
  std::int64_t bad_units = 0;
  std::optional<std::int64_t> first_bad_offset;  // absolute, in the file
  std::optional<UnitKind> bad_kind;              // of the first bad unit
  // The file's bytes beyond what was written: from its size where the
  // system told it, else those read.
  std::int64_t extra_bytes = 0;
  // The run whose units were the first found overwritten (kOverwritten).
  std::optional<std::uint64_t> overwritten_by;

  // No unit read back differs from what was written (bytes beyond it
  // aside).
  bool intact() const { return bad_units == 0; }
};

// Compares a file's bytes, handed over in order from offset 0 in pieces of
// any size, with the units one run wrote to it (written_size, a multiple of
// kUnitSize): `file` names the run and the file (its offset is not used).
// `written`, when given, holds a copy of the written_size bytes as
// StampUnits made them, which makes the check of an intact unit a plain
// comparison.
class ReadBackChecker {
 public:
  ReadBackChecker(const UnitStamp& file, std::int64_t written_size,
                  const std::byte* written = nullptr,
                  OtherRuns other_runs = OtherRuns::kByStart);

  void Take(const std::byte* data, std::size_t n);

  // n bytes of whole units, from a unit's start, that a comparison made
  // elsewhere found exactly as written: counted as compared, not compared
  // again.
  void TakeKnownIntact(std::int64_t n);

  // The file's size as the system states it: bytes beyond what was
  // written count as extra, also those never read.
  void TakeFileSize(std::int64_t size);

  // The file ended after the bytes taken: every unit not yet seen is
  // missing. Returns the finding.
  const ReadBackFinding& End();

  // A read failed after the bytes taken: a unit read in part is judged on
  // the bytes that came; the rest of the file is unknown, not missing.
  // Returns the finding.
  const ReadBackFinding& Stop();

  const ReadBackFinding& finding() const { return finding_; }

 private:
  // Judges a unit (present bytes of it) and counts them as compared.
  void JudgeAt(std::int64_t offset, const std::byte* unit, std::size_t present);
  // Counts a unit that is not intact.
  void Record(std::int64_t offset, const UnitVerdict& verdict);
  // The offset of the unit taken in part, if any.
  std::int64_t PendingOffset() const;
  // The stamp of this file's unit at `offset`.
  UnitStamp StampAt(std::int64_t offset) const;

  UnitStamp file_;
  std::int64_t written_size_;
  const std::byte* written_;
  OtherRuns other_runs_;
  std::int64_t taken_ = 0;        // bytes handed over so far
  std::byte pending_[kUnitSize];  // a unit handed over in part
  std::size_t pending_size_ = 0;
  ReadBackFinding finding_;
};

}  // namespace netwrite

#endif  // NETWRITE_STAMPED_UNITS_H_
