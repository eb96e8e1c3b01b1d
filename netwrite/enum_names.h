// The words (or numbers) for an enum's values, as a table in the order of
// the values. A switch that returns one per value repeats the same
// case-and-return shape for every enum; a table says only what each value
// maps to, and the count check below refuses to build when the table and
// the enum no longer agree.
#ifndef NETWRITE_ENUM_NAMES_H_
#define NETWRITE_ENUM_NAMES_H_

#include <array>
#include <cstddef>

namespace netwrite {

// One `Value` for each value of `Enum`, whose values run from 0 to `kLast`
// without gaps, given in that order.
template <typename Enum, Enum kLast, typename Value>
class EnumTable {
 public:
  static constexpr std::size_t kCount = static_cast<std::size_t>(kLast) + 1;

  template <typename... Values>
  constexpr explicit EnumTable(Values... values) : values_{values...} {
    static_assert(sizeof...(Values) == kCount,
                  "one entry for each value of the enum, up to kLast");
  }

  // The value's entry; a value beyond kLast (one no enumerator names, read
  // from memory that was not written as the enum) gets the last entry
  // rather than reading past the table.
  constexpr Value Of(Enum value) const {
    const auto index = static_cast<std::size_t>(value);
    return values_[index < kCount ? index : kCount - 1];
  }

 private:
  std::array<Value, kCount> values_;
};

// The words for an enum's values.
template <typename Enum, Enum kLast>
using EnumNames = EnumTable<Enum, kLast, const char*>;

}  // namespace netwrite

#endif  // NETWRITE_ENUM_NAMES_H_
