// The durations that --settle and --timeout take: the forms a user or a
// systemd unit types, and the ones taken for a mistake rather than guessed
// at.
#include "cli/duration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>

namespace cli_test {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

struct DurationCase {
  const char* text;
  milliseconds longest;
  std::optional<milliseconds> duration;
};
void PrintTo(const DurationCase& c, std::ostream* out) {
  *out << '"' << c.text << "\" (at most " << c.longest.count() << " ms)";
}

class DurationTest : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationTest, ParsesOrRefuses) {
  EXPECT_EQ(cli::ParseDuration(GetParam().text, GetParam().longest),
            GetParam().duration);
}

constexpr milliseconds kDay = hours(24);
constexpr milliseconds kYear = hours(366 * 24);

INSTANTIATE_TEST_SUITE_P(
    Forms, DurationTest,
    testing::Values(
        DurationCase{"20s", kDay, milliseconds(20000)},
        DurationCase{"20", kDay, milliseconds(20000)},
        DurationCase{"500ms", kDay, milliseconds(500)},
        DurationCase{"2m", kDay, milliseconds(120000)},
        DurationCase{"1h", kDay, milliseconds(3600000)},
        DurationCase{"1h30m", kDay, milliseconds(5400000)},
        DurationCase{"1m30s", kDay, milliseconds(90000)},
        DurationCase{"1s500ms", kDay, milliseconds(1500)},
        DurationCase{"0", kDay, milliseconds(0)},
        DurationCase{"0s", kDay, milliseconds(0)},
        DurationCase{"24h", kDay, milliseconds(86400000)},
        DurationCase{"86400", kDay, milliseconds(86400000)},
        DurationCase{"86401", kDay, std::nullopt},
        DurationCase{"86400001ms", kDay, std::nullopt},
        DurationCase{"23h61m", kDay, std::nullopt},
        DurationCase{"25h", kDay, std::nullopt},
        DurationCase{"8784h", kYear, hours(8784)},
        DurationCase{"8785h", kYear, std::nullopt},
        DurationCase{"99999999999999s", kYear, std::nullopt},
        DurationCase{"99999999999999999999999s", kYear, std::nullopt},
        DurationCase{"", kDay, std::nullopt},
        DurationCase{"s", kDay, std::nullopt},
        DurationCase{"m", kDay, std::nullopt},
        DurationCase{"-5s", kDay, std::nullopt},
        DurationCase{"+5s", kDay, std::nullopt},
        DurationCase{"1.5s", kDay, std::nullopt},
        DurationCase{"20 s", kDay, std::nullopt},
        DurationCase{" 5s", kDay, std::nullopt},
        DurationCase{"10m5", kDay, std::nullopt},
        DurationCase{"10x", kDay, std::nullopt},
        DurationCase{"20sec", kDay, std::nullopt},
        DurationCase{"20S", kDay, std::nullopt}));

}  // namespace
}  // namespace cli_test
