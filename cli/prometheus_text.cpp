#include "cli/prometheus_text.h"

#include <charconv>
#include <cmath>

namespace cli {
namespace {

// The help text's escapes: only backslash and line feed.
std::string EscapedHelp(std::string_view help) {
  std::string out;
  for (const char c : help) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The shortest text that reads back as the same double; the format's own
// words for the values that have no digits.
std::string DoubleText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char buffer[32];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

}  // namespace

std::string EscapedLabelValue(std::string_view value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

void PrometheusText::StartGauge(std::string_view name, std::string_view help) {
  family_ = name;
  help_ = EscapedHelp(help);
  family_started_ = false;
}

void PrometheusText::AppendSeries(const MetricLabels& labels) {
  if (!family_started_) {
    text_ += "# HELP " + family_ + " " + help_ + "\n";
    text_ += "# TYPE " + family_ + " gauge\n";
    family_started_ = true;
  }
  text_ += family_;
  if (labels.empty()) return;
  char separator = '{';
  for (const auto& [name, value] : labels) {
    text_ += separator;
    text_ += name;
    text_ += "=\"";
    text_ += EscapedLabelValue(value);
    text_ += '"';
    separator = ',';
  }
  text_ += '}';
}

void PrometheusText::Sample(const MetricLabels& labels, std::int64_t value) {
  AppendSeries(labels);
  text_ += " " + std::to_string(value) + "\n";
}

void PrometheusText::Sample(const MetricLabels& labels, double value) {
  AppendSeries(labels);
  text_ += " " + DoubleText(value) + "\n";
}

}  // namespace cli
