// The Prometheus text exposition format (version 0.0.4), as the node
// exporter's and the Windows exporter's textfile collectors read it: metric
// families of gauges, each with its # HELP and # TYPE lines and then its
// samples, one per line, without time stamps (the collectors refuse them).
#ifndef CLI_PROMETHEUS_TEXT_H_
#define CLI_PROMETHEUS_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// A label's name and its value in UTF-8; the value is escaped when the
// sample is written.
using MetricLabel = std::pair<std::string_view, std::string>;
using MetricLabels = std::vector<MetricLabel>;

class PrometheusText {
 public:
  // Starts the family of gauges `name` with its help text (escaped as the
  // format requires): its # HELP and # TYPE lines come with its first
  // sample, so a family without samples leaves no trace. Every sample of a
  // family must follow its start, before the next family starts.
  void StartGauge(std::string_view name, std::string_view help);

  // One sample of the family last started.
  void Sample(const MetricLabels& labels, std::int64_t value);
  void Sample(const MetricLabels& labels, double value);

  // The whole text, each line ending in a line feed.
  const std::string& text() const { return text_; }

 private:
  void AppendSeries(const MetricLabels& labels);

  std::string text_;
  std::string family_;
  std::string help_;
  bool family_started_ = false;
};

// A label value with backslash, quotation mark and line feed escaped, as
// the format wants it between the quotation marks.
std::string EscapedLabelValue(std::string_view value);

}  // namespace cli

#endif  // CLI_PROMETHEUS_TEXT_H_
