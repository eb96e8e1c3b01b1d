#include "cli/duration.h"

#include <cstdint>

namespace cli {
namespace {

constexpr std::int64_t kLongest = 366LL * 24 * 3600;

std::optional<std::int64_t> UnitSeconds(char unit) {
  switch (unit) {
    case 's':
      return 1;
    case 'm':
      return 60;
    case 'h':
      return 3600;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::chrono::seconds> ParseDuration(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t total = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::int64_t number = 0;
    const std::size_t digits_start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      number = number * 10 + (text[i] - '0');
      if (number > kLongest) return std::nullopt;
    }
    if (i == digits_start) return std::nullopt;
    // A bare number, and only as the whole text, is seconds.
    if (i == text.size() && digits_start == 0) {
      total = number;
      break;
    }
    if (i == text.size()) return std::nullopt;
    const std::optional<std::int64_t> unit = UnitSeconds(text[i++]);
    if (!unit) return std::nullopt;
    total += number * *unit;
    if (total > kLongest) return std::nullopt;
  }
  if (total == 0) return std::nullopt;
  return std::chrono::seconds(total);
}

}  // namespace cli
