#include "netwrite/stamped_units.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <random>

namespace netwrite {
namespace {

// The stamp's layout, all numbers little-endian so that a file written on
// one system reads back the same on another:
//   0  magic "ZELSTMP2"     8  run id      16 file index   20 zero
//   24 unit offset         32 run start (ms since 1970, UTC)
//   40 check value         48 fill up to 512
// The magic names the layout: units of the first layout (without the start
// time) read as foreign.
constexpr char kMagic[8] = {'Z', 'E', 'L', 'S', 'T', 'M', 'P', '2'};
constexpr std::size_t kRunIdAt = 8;
constexpr std::size_t kFileIndexAt = 16;
constexpr std::size_t kOffsetAt = 24;
constexpr std::size_t kStartedAt = 32;
constexpr std::size_t kCheckAt = 40;
constexpr std::size_t kFillAt = 48;
static_assert((kUnitSize - kFillAt) % 8 == 0);

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15u;

// The splitmix64 finaliser: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

std::uint64_t CheckValue(const UnitStamp& stamp) {
  return Mix(stamp.run_id ^ Mix(stamp.file_index + kGolden) ^
             Mix(static_cast<std::uint64_t>(stamp.offset) + 2 * kGolden) ^
             Mix(static_cast<std::uint64_t>(stamp.started_ms) + 3 * kGolden));
}

// The fill holds no zero byte, so that a single byte zeroed anywhere in it
// always shows: a zero byte becomes 1, without a branch (a word has one
// about once in 32), at a negligible cost to the data's randomness.
std::uint64_t WithoutZeroBytes(std::uint64_t v) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  const std::uint64_t nonzero = ((v & kLow7) + kLow7) | v;  // high bit per byte
  return v | ((~nonzero & kHigh) >> 7);
}

// The fill's generator (wyrand): one 128-bit multiplication per word,
// about twice as fast as mixing each word, and as good for data that only
// has to be incompressible and different for every stamp.
__extension__ using Wide = unsigned __int128;  // GCC and Clang, MinGW too

std::uint64_t NextFillWord(std::uint64_t& state) {
  state += 0xA0761D6478BD642Fu;
  const Wide product = static_cast<Wide>(state) * (state ^ 0xE7037ED1A0B428DBu);
  return static_cast<std::uint64_t>(product >> 64) ^
         static_cast<std::uint64_t>(product);
}

void Store64(std::byte* at, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);  // one store
  } else {
    for (int i = 0; i < 8; ++i) {
      at[i] = static_cast<std::byte>(value >> (8 * i));
    }
  }
}

std::uint64_t Load64(const std::byte* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    value = (value << 8) | static_cast<std::uint64_t>(at[i]);
  }
  return value;
}

// The first index below `present` where the two differ, or `present`.
std::size_t FirstDifference(const std::byte* a, const std::byte* b,
                            std::size_t present) {
  return static_cast<std::size_t>(std::mismatch(a, a + present, b).first - a);
}

// Whether every byte from `from` on that differs from what was written is 0.
bool DiffersOnlyByZeros(const std::byte* expected, const std::byte* unit,
                        std::size_t from, std::size_t present) {
  for (std::size_t i = from; i < present; ++i) {
    if (unit[i] != expected[i] && unit[i] != std::byte{0}) return false;
  }
  return true;
}

// A whole unit as StampUnit makes it, but not the one expected: this run's
// for another place, or another run's. A run that started later can only
// have written it after emptying the file that this run wrote; one that
// started earlier left old content that the share kept or gave back.
UnitKind KindOfStampedUnit(const UnitStamp& expected, const UnitStamp& found,
                           OtherRuns other_runs) {
  if (found.run_id == expected.run_id) return UnitKind::kMisplaced;
  return other_runs == OtherRuns::kByStart &&
                 found.started_ms > expected.started_ms
             ? UnitKind::kOverwritten
             : UnitKind::kStale;
}

// The stamp in a unit's head, without its check value.
UnitStamp HeadStamp(const std::byte* unit, std::uint64_t file_index) {
  return UnitStamp{Load64(unit + kRunIdAt),
                   static_cast<std::uint32_t>(file_index),
                   static_cast<std::int64_t>(Load64(unit + kOffsetAt)),
                   static_cast<std::int64_t>(Load64(unit + kStartedAt))};
}

}  // namespace

std::string_view UnitKindName(UnitKind kind) {
  switch (kind) {
    case UnitKind::kIntact:
      return "intact";
    case UnitKind::kZeroed:
      return "zeroed";
    case UnitKind::kMissing:
      return "missing";
    case UnitKind::kStale:
      return "stale";
    case UnitKind::kMisplaced:
      return "misplaced";
    case UnitKind::kOverwritten:
      return "overwritten";
    case UnitKind::kForeign:
      break;
  }
  return "foreign";
}

std::uint64_t NewRunId() {
  std::random_device device;
  const auto now = static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count());
  const auto tick = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  const std::uint64_t random =
      (static_cast<std::uint64_t>(device()) << 32) ^ device();
  const std::uint64_t id = Mix(now ^ Mix(tick + kGolden) ^ Mix(random));
  return id == 0 ? kGolden : id;
}

namespace {

// Writes the unit's head (its first kFillAt bytes) and returns its check
// value, with which the fill begins.
std::uint64_t StampHead(const UnitStamp& stamp, std::byte* head) {
  std::memcpy(head, kMagic, sizeof kMagic);
  Store64(head + kRunIdAt, stamp.run_id);
  Store64(head + kFileIndexAt, stamp.file_index);
  Store64(head + kOffsetAt, static_cast<std::uint64_t>(stamp.offset));
  Store64(head + kStartedAt, static_cast<std::uint64_t>(stamp.started_ms));
  const std::uint64_t check = CheckValue(stamp);
  Store64(head + kCheckAt, check);
  return check;
}

}  // namespace

void StampUnit(const UnitStamp& stamp, std::byte* unit) {
  std::uint64_t state = StampHead(stamp, unit);
  for (std::size_t at = kFillAt; at < kUnitSize; at += 8) {
    Store64(unit + at, WithoutZeroBytes(NextFillWord(state)));
  }
}

bool IsStampedAs(const UnitStamp& stamp, const std::byte* unit) {
  std::byte head[kFillAt];
  std::uint64_t state = StampHead(stamp, head);
  if (std::memcmp(head, unit, kFillAt) != 0) return false;
  std::uint64_t differs = 0;
  for (std::size_t at = kFillAt; at < kUnitSize; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, unit + at, sizeof word);
    if constexpr (std::endian::native != std::endian::little) {
      word = Load64(unit + at);
    }
    differs |= word ^ WithoutZeroBytes(NextFillWord(state));
  }
  return differs == 0;
}

void StampUnits(const UnitStamp& first, std::byte* buffer, std::size_t n) {
  UnitStamp stamp = first;
  for (std::size_t at = 0; at + kUnitSize <= n; at += kUnitSize) {
    stamp.offset = first.offset + static_cast<std::int64_t>(at);
    StampUnit(stamp, buffer + at);
  }
}

std::optional<UnitStamp> ReadWholeStamp(const std::byte* unit) {
  if (std::memcmp(unit, kMagic, sizeof kMagic) != 0) return std::nullopt;
  const std::uint64_t file_index = Load64(unit + kFileIndexAt);
  if (file_index > UINT32_MAX) return std::nullopt;
  const UnitStamp stamp = HeadStamp(unit, file_index);
  std::byte expected[kUnitSize];
  StampUnit(stamp, expected);
  if (std::memcmp(unit, expected, kUnitSize) != 0) return std::nullopt;
  return stamp;
}

std::optional<UnitStamp> ReadClaimedStamp(const std::byte* unit) {
  if (std::memcmp(unit, kMagic, sizeof kMagic) != 0) return std::nullopt;
  const std::uint64_t file_index = Load64(unit + kFileIndexAt);
  if (file_index > UINT32_MAX) return std::nullopt;
  const UnitStamp stamp = HeadStamp(unit, file_index);
  if (Load64(unit + kCheckAt) != CheckValue(stamp)) return std::nullopt;
  return stamp;
}

UnitVerdict JudgeUnit(const UnitStamp& expected, const std::byte* unit,
                      std::size_t present, OtherRuns other_runs) {
  std::byte written[kUnitSize];
  StampUnit(expected, written);
  // Most units are intact: one comparison settles them.
  if (present == kUnitSize && std::memcmp(written, unit, kUnitSize) == 0) {
    return {UnitKind::kIntact, 0};
  }
  const std::size_t first = FirstDifference(written, unit, present);
  if (first == present) {
    if (present == kUnitSize) return {UnitKind::kIntact, 0};
    return {UnitKind::kMissing, present};
  }
  if (DiffersOnlyByZeros(written, unit, first, present)) {
    return {UnitKind::kZeroed, first};
  }
  if (present == kUnitSize) {
    if (const std::optional<UnitStamp> found = ReadWholeStamp(unit)) {
      return {KindOfStampedUnit(expected, *found, other_runs), first,
              found->run_id};
    }
  }
  return {UnitKind::kForeign, first};
}

ReadBackChecker::ReadBackChecker(const UnitStamp& file,
                                 std::int64_t written_size,
                                 const std::byte* written, OtherRuns other_runs)
    : file_(file),
      written_size_(written_size),
      written_(written),
      other_runs_(other_runs) {}

void ReadBackChecker::Take(const std::byte* data, std::size_t n) {
  // Bytes beyond what was written are counted, not judged.
  const std::int64_t wanted = std::max<std::int64_t>(0, written_size_ - taken_);
  const auto used = static_cast<std::size_t>(std::min<std::int64_t>(wanted, n));
  finding_.extra_bytes += static_cast<std::int64_t>(n - used);
  taken_ += static_cast<std::int64_t>(used);
  std::size_t at = 0;
  std::int64_t offset = taken_ - static_cast<std::int64_t>(used) -
                        static_cast<std::int64_t>(pending_size_);
  if (pending_size_ > 0) {
    const std::size_t more = std::min(kUnitSize - pending_size_, used);
    std::memcpy(pending_ + pending_size_, data, more);
    pending_size_ += more;
    at = more;
    if (pending_size_ < kUnitSize) return;
    JudgeAt(offset, pending_, kUnitSize);
    pending_size_ = 0;
    offset += kUnitSize;
  }
  for (; at + kUnitSize <= used; at += kUnitSize, offset += kUnitSize) {
    JudgeAt(offset, data + at, kUnitSize);
  }
  std::memcpy(pending_, data + at, used - at);
  pending_size_ = used - at;
}

void ReadBackChecker::TakeKnownIntact(std::int64_t n) {
  const std::int64_t used = std::min(n, written_size_ - taken_);
  taken_ += used;
  finding_.verified_bytes += used;
}

void ReadBackChecker::TakeFileSize(std::int64_t size) {
  finding_.extra_bytes = std::max(finding_.extra_bytes, size - written_size_);
}

std::int64_t ReadBackChecker::PendingOffset() const {
  return taken_ - static_cast<std::int64_t>(pending_size_);
}

const ReadBackFinding& ReadBackChecker::End() {
  std::int64_t offset = PendingOffset();
  if (pending_size_ > 0) {
    JudgeAt(offset, pending_, pending_size_);
    pending_size_ = 0;
    offset += kUnitSize;
  }
  if (offset < written_size_) {
    const std::int64_t units =
        (written_size_ - offset + kUnitSize - 1) / kUnitSize;
    if (!finding_.first_bad_offset) {
      finding_.first_bad_offset = offset;
      finding_.bad_kind = UnitKind::kMissing;
    }
    finding_.bad_units += units;
  }
  taken_ = written_size_;
  return finding_;
}

const ReadBackFinding& ReadBackChecker::Stop() {
  if (pending_size_ > 0) {
    const std::int64_t offset = PendingOffset();
    const UnitVerdict verdict =
        JudgeUnit(StampAt(offset), pending_, pending_size_, other_runs_);
    finding_.verified_bytes += static_cast<std::int64_t>(pending_size_);
    // Bytes that came as written leave the unit's rest unknown: only a
    // difference in them makes the unit bad.
    if (verdict.kind != UnitKind::kMissing) Record(offset, verdict);
    pending_size_ = 0;
  }
  return finding_;
}

void ReadBackChecker::JudgeAt(std::int64_t offset, const std::byte* unit,
                              std::size_t present) {
  finding_.verified_bytes += static_cast<std::int64_t>(present);
  // Nearly every unit is intact: a comparison with the copy of what was
  // written settles it without making the unit again.
  if (written_ != nullptr && present == kUnitSize &&
      std::memcmp(unit, written_ + offset, kUnitSize) == 0) {
    return;
  }
  Record(offset, JudgeUnit(StampAt(offset), unit, present, other_runs_));
}

UnitStamp ReadBackChecker::StampAt(std::int64_t offset) const {
  UnitStamp stamp = file_;
  stamp.offset = offset;
  return stamp;
}

void ReadBackChecker::Record(std::int64_t offset, const UnitVerdict& verdict) {
  if (verdict.kind == UnitKind::kIntact) return;
  ++finding_.bad_units;
  if (verdict.kind == UnitKind::kOverwritten && !finding_.overwritten_by) {
    finding_.overwritten_by = verdict.run_id;
  }
  if (finding_.first_bad_offset) return;
  finding_.first_bad_offset =
      offset + static_cast<std::int64_t>(verdict.first_bad);
  finding_.bad_kind = verdict.kind;
}

}  // namespace netwrite
