// A duration as the command line gives it, for --settle: a whole number
// with a unit, "20s", "500ms", "2m", "1h", or a bare number of seconds.
#ifndef CLI_DURATION_OPTION_H_
#define CLI_DURATION_OPTION_H_

#include <chrono>
#include <optional>
#include <string_view>

namespace cli {

// The longest wait taken: a day. Anything longer is taken for a mistake.
inline constexpr std::chrono::hours kLongestDuration{24};

// The duration, or std::nullopt when the text is none (empty, no digits, an
// unknown unit, a sign, or longer than kLongestDuration).
std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text);

}  // namespace cli

#endif  // CLI_DURATION_OPTION_H_
