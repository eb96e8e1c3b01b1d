// A length of time as the command line gives it (--settle, --timeout):
// whole numbers with a unit each, as a systemd unit or a person writes
// them ("500ms", "20s", "10m", "1h30m"); a bare number is seconds.
#ifndef CLI_DURATION_H_
#define CLI_DURATION_H_

#include <chrono>
#include <optional>
#include <string_view>

namespace cli {

// The duration the text names, or std::nullopt when it names none: empty,
// a unit other than ms, s, m and h, a sign, a fraction, a number after the
// last unit, or longer than `longest` (a typing error rather than a wait).
std::optional<std::chrono::milliseconds> ParseDuration(
    std::string_view text, std::chrono::milliseconds longest);

}  // namespace cli

#endif  // CLI_DURATION_H_
