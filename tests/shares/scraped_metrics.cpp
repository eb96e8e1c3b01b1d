#include "tests/shares/scraped_metrics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace shares {
namespace {

// Reads `name="value"` pairs from `text` at `i` up to the closing brace;
// false on a malformed list.
bool ReadLabels(const std::string& text, std::size_t& i,
                std::map<std::string, std::string>& labels) {
  while (i < text.size() && text[i] != '}') {
    const std::size_t equals = text.find("=\"", i);
    if (equals == std::string::npos) return false;
    const std::string name = text.substr(i, equals - i);
    std::string value;
    for (i = equals + 2; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] != '\\') {
        value += text[i];
        continue;
      }
      if (++i == text.size()) return false;
      value += text[i] == 'n' ? '\n' : text[i];
    }
    if (i == text.size()) return false;
    labels[name] = value;
    ++i;  // the closing quotation mark
    if (i < text.size() && text[i] == ',') ++i;
  }
  if (i == text.size()) return false;
  ++i;  // the closing brace
  return true;
}

}  // namespace

std::vector<ScrapedSample> ParseScrape(const std::string& page) {
  std::vector<ScrapedSample> samples;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    ScrapedSample sample;
    std::size_t i = line.find_first_of("{ ");
    sample.name = line.substr(0, i);
    if (i != std::string::npos && line[i] == '{' &&
        !ReadLabels(line, ++i, sample.labels)) {
      ADD_FAILURE() << "malformed labels: " << line;
      continue;
    }
    if (i == std::string::npos || i >= line.size() || line[i] != ' ') {
      ADD_FAILURE() << "no value: " << line;
      continue;
    }
    const std::string value = line.substr(i + 1);
    char* end = nullptr;
    sample.value = std::strtod(value.c_str(), &end);
    if (end == value.c_str()) {
      ADD_FAILURE() << "not a number: " << line;
      continue;
    }
    samples.push_back(std::move(sample));
  }
  return samples;
}

std::vector<ScrapedSample> SamplesOf(
    const std::vector<ScrapedSample>& samples, const std::string& name,
    const std::map<std::string, std::string>& wanted) {
  std::vector<ScrapedSample> found;
  for (const ScrapedSample& sample : samples) {
    if (sample.name != name) continue;
    bool matches = true;
    for (const auto& [label, value] : wanted) {
      const auto it = sample.labels.find(label);
      matches = matches && it != sample.labels.end() && it->second == value;
    }
    if (matches) found.push_back(sample);
  }
  return found;
}

std::optional<double> ValueOf(
    const std::vector<ScrapedSample>& samples, const std::string& name,
    const std::map<std::string, std::string>& wanted) {
  const std::vector<ScrapedSample> found = SamplesOf(samples, name, wanted);
  if (found.size() != 1) return std::nullopt;
  return found[0].value;
}

}  // namespace shares
