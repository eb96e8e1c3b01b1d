// The samples of a scraped /metrics page (Prometheus text format), read back
// with their labels unescaped, so that a test can look a series up by the
// labels it expects rather than by the exporter's way of writing them.
#ifndef TESTS_SHARES_SCRAPED_METRICS_H_
#define TESTS_SHARES_SCRAPED_METRICS_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shares {

struct ScrapedSample {
  std::string name;
  std::map<std::string, std::string> labels;
  double value = 0;
};

// Every sample line of the page; comment lines are skipped. A line that is
// not a sample as the format writes one fails the test that reads it.
std::vector<ScrapedSample> ParseScrape(const std::string& page);

// The samples named `name` that carry every label of `wanted` with its
// value (and any others).
std::vector<ScrapedSample> SamplesOf(
    const std::vector<ScrapedSample>& samples, const std::string& name,
    const std::map<std::string, std::string>& wanted);

// The value of the only such sample, or std::nullopt when there is none or
// more than one.
std::optional<double> ValueOf(const std::vector<ScrapedSample>& samples,
                              const std::string& name,
                              const std::map<std::string, std::string>& wanted);

}  // namespace shares

#endif  // TESTS_SHARES_SCRAPED_METRICS_H_
