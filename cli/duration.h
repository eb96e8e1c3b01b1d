// The length of time that --timeout takes: whole seconds, minutes and
// hours, as a systemd unit or a person writes them ("90s", "10m", "1h30m");
// a bare number is seconds.
#ifndef CLI_DURATION_H_
#define CLI_DURATION_H_

#include <chrono>
#include <optional>
#include <string_view>

namespace cli {

// The duration the text names, or std::nullopt when it names none: empty,
// zero, a unit other than s, m and h, or longer than a year (a typing error
// rather than a time limit).
std::optional<std::chrono::seconds> ParseDuration(std::string_view text);

}  // namespace cli

#endif  // CLI_DURATION_H_
