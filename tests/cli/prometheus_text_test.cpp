// The Prometheus text form of zelnettest's metrics files, and the durations
// that --timeout takes.
#include "cli/prometheus_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "cli/duration.h"

namespace {

using std::chrono::seconds;

TEST(PrometheusTextTest, FamiliesCarryHelpTypeAndTheirSamples) {
  cli::PrometheusText text;
  text.StartGauge("zel_bytes", "Bytes\\written\nin full");
  text.Sample({{"test", "verify"}, {"buffered", "true"}},
              std::int64_t{10486784});
  text.Sample({{"test", "verify"}, {"buffered", "false"}}, std::int64_t{-1});
  text.StartGauge("zel_empty", "No samples, no lines");
  text.StartGauge("zel_seconds", "Duration");
  text.Sample({}, 0.25);
  text.Sample({{"a", "b"}}, 1781582400.5);
  EXPECT_EQ(text.text(),
            "# HELP zel_bytes Bytes\\\\written\\nin full\n"
            "# TYPE zel_bytes gauge\n"
            "zel_bytes{test=\"verify\",buffered=\"true\"} 10486784\n"
            "zel_bytes{test=\"verify\",buffered=\"false\"} -1\n"
            "# HELP zel_seconds Duration\n"
            "# TYPE zel_seconds gauge\n"
            "zel_seconds 0.25\n"
            "zel_seconds{a=\"b\"} 1781582400.5\n");
}

TEST(PrometheusTextTest, LabelValuesEscapeBackslashQuoteAndLineFeedOnly) {
  EXPECT_EQ(cli::EscapedLabelValue("\\\\srv\\share \"x\"\nnext\tcaf\xC3\xA9"),
            "\\\\\\\\srv\\\\share \\\"x\\\"\\nnext\tcaf\xC3\xA9");
}

TEST(PrometheusTextTest, DoublesReadBackExactlyAndSpecialValuesByName) {
  cli::PrometheusText text;
  text.StartGauge("g", "h");
  text.Sample({}, 0.1);
  text.Sample({}, 1e-9);
  text.Sample({}, std::numeric_limits<double>::infinity());
  text.Sample({}, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(text.text(),
            "# HELP g h\n# TYPE g gauge\ng 0.1\ng 1e-09\ng +Inf\ng NaN\n");
}

struct DurationCase {
  const char* text;
  std::optional<seconds> expected;
};

TEST(DurationTest, ReadsSecondsMinutesHoursAndRefusesTheRest) {
  const DurationCase cases[] = {
      {"90", seconds(90)},
      {"90s", seconds(90)},
      {"10m", seconds(600)},
      {"2h", seconds(7200)},
      {"1h30m", seconds(5400)},
      {"1m30s", seconds(90)},
      {"0", std::nullopt},
      {"0s", std::nullopt},
      {"", std::nullopt},
      {"m", std::nullopt},
      {"10", seconds(10)},
      {"10x", std::nullopt},
      {"10m5", std::nullopt},
      {"-5s", std::nullopt},
      {"1.5m", std::nullopt},
      {" 5s", std::nullopt},
      {"8784h", seconds(8784 * 3600)},
      {"8785h", std::nullopt},
      {"99999999999999999999s", std::nullopt},
  };
  for (const DurationCase& c : cases) {
    EXPECT_EQ(cli::ParseDuration(c.text), c.expected) << "'" << c.text << "'";
  }
}

}  // namespace
