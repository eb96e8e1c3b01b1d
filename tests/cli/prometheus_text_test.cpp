// The Prometheus text form of zelnettest's metrics files.
#include "cli/prometheus_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {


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

}  // namespace
