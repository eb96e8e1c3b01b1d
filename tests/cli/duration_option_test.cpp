// --settle's DURATION: the forms a user types, and the ones taken for a
// mistake rather than guessed at.
#include "cli/duration_option.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace cli_test {
namespace {

using std::chrono::milliseconds;

struct DurationCase {
  const char* text;
  std::optional<milliseconds> duration;
};
void PrintTo(const DurationCase& c, std::ostream* out) {
  *out << '"' << c.text << '"';
}

class DurationTest : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationTest, ParsesOrRefuses) {
  EXPECT_EQ(cli::ParseDuration(GetParam().text), GetParam().duration);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DurationTest,
    testing::Values(
        DurationCase{"20s", milliseconds(20000)},
        DurationCase{"20", milliseconds(20000)},
        DurationCase{"500ms", milliseconds(500)},
        DurationCase{"2m", milliseconds(120000)},
        DurationCase{"1h", milliseconds(3600000)},
        DurationCase{"0", milliseconds(0)},
        DurationCase{"24h", milliseconds(86400000)},
        DurationCase{"86400001ms", std::nullopt},
        DurationCase{"25h", std::nullopt},
        DurationCase{"99999999999999s", std::nullopt},
        DurationCase{"", std::nullopt}, DurationCase{"s", std::nullopt},
        DurationCase{"-5s", std::nullopt}, DurationCase{"+5s", std::nullopt},
        DurationCase{"1.5s", std::nullopt}, DurationCase{"20 s", std::nullopt},
        DurationCase{"20sec", std::nullopt},
        DurationCase{"20S", std::nullopt}));

}  // namespace
}  // namespace cli_test
