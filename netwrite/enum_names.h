// The words for an enum's values, as a table in the order of the values.
// A switch that returns a word per value repeats the same case-and-return
// shape for every enum; a table says only the words, and the count check
// below refuses to build when the table and the enum no longer agree.
#ifndef NETWRITE_ENUM_NAMES_H_
#define NETWRITE_ENUM_NAMES_H_

#include <array>
#include <cstddef>

namespace netwrite {

// One word for each value of `Enum`, whose values run from 0 to `kLast`
// without gaps, given in that order.
template <typename Enum, Enum kLast>
class EnumNames {
 public:
  static constexpr std::size_t kCount = static_cast<std::size_t>(kLast) + 1;

  template <typename... Words>
  constexpr explicit EnumNames(Words... words) : words_{words...} {
    static_assert(sizeof...(Words) == kCount,
                  "one word for each value of the enum, up to kLast");
  }

  // The value's word; a value beyond kLast (one no enumerator names) gets
  // the last word, as the fallback of the switches this replaces did.
  constexpr const char* Of(Enum value) const {
    const auto index = static_cast<std::size_t>(value);
    return words_[index < kCount ? index : kCount - 1];
  }

 private:
  std::array<const char*, kCount> words_;
};

}  // namespace netwrite

#endif  // NETWRITE_ENUM_NAMES_H_
