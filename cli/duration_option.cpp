#include "cli/duration_option.h"

#include <array>
#include <cstdint>
#include <utility>

namespace cli {
namespace {

using std::chrono::milliseconds;

constexpr std::array<std::pair<std::string_view, std::int64_t>, 5> kUnits = {{
    {"ms", 1},
    {"s", 1000},
    {"", 1000},  // a bare number counts seconds
    {"m", 60 * 1000},
    {"h", 60 * 60 * 1000},
}};

}  // namespace

std::optional<milliseconds> ParseDuration(std::string_view text) {
  const std::size_t digits = text.find_first_not_of("0123456789");
  const std::string_view number = text.substr(0, digits);
  const std::string_view unit =
      digits == std::string_view::npos ? "" : text.substr(digits);
  // Leading zeros aside, more digits than a day has milliseconds cannot fit.
  if (number.empty() || number.size() > 12) return std::nullopt;
  std::int64_t value = 0;
  for (const char digit : number) value = value * 10 + (digit - '0');
  for (const auto& [name, scale] : kUnits) {
    if (unit != name) continue;
    const milliseconds duration(value * scale);
    if (duration > kLongestDuration) return std::nullopt;
    return duration;
  }
  return std::nullopt;
}

}  // namespace cli
