#include "cli/duration.h"

#include <cstdint>

namespace cli {
namespace {

// The unit at the start of `text`, its length and its size in milliseconds;
// length 0 when there is none.
struct Unit {
  std::size_t length = 0;
  std::int64_t milliseconds = 0;
};

Unit UnitAt(std::string_view text) {
  if (text.substr(0, 2) == "ms") return {2, 1};
  if (text.empty()) return {};
  switch (text[0]) {
    case 's':
      return {1, 1000};
    case 'm':
      return {1, 60 * 1000};
    case 'h':
      return {1, 60 * 60 * 1000};
    default:
      return {};
  }
}

}  // namespace

std::optional<std::chrono::milliseconds> ParseDuration(
    std::string_view text, std::chrono::milliseconds longest) {
  const std::int64_t limit = longest.count();
  std::int64_t total = 0;
  std::size_t i = 0;
  do {
    std::int64_t number = 0;
    const std::size_t digits_start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      number = number * 10 + (text[i] - '0');
      if (number > limit) return std::nullopt;  // also before any overflow
    }
    if (i == digits_start) return std::nullopt;
    // A bare number, and only as the whole text, is seconds.
    if (i == text.size() && digits_start == 0) {
      if (number > limit / 1000) return std::nullopt;
      return std::chrono::seconds(number);
    }
    const Unit unit = UnitAt(text.substr(i));
    if (unit.length == 0 || number > (limit - total) / unit.milliseconds) {
      return std::nullopt;
    }
    total += number * unit.milliseconds;
    i += unit.length;
  } while (i < text.size());
  return std::chrono::milliseconds(total);
}

}  // namespace cli
