#include "cli/summary_printer.h"

#include <cstdio>

namespace cli {
namespace {

// Microseconds to the nanosecond: a small write on a fast disk takes less
// than one microsecond, which a whole number would show as 0.
void AppendMicroseconds(std::string& out, std::chrono::nanoseconds elapsed) {
  const long long ns = elapsed.count();
  char text[32];
  const int length =
      std::snprintf(text, sizeof text, "%lld.%03lld", ns / 1000, ns % 1000);
  out.append(text, static_cast<std::size_t>(length));
}

}  // namespace

void SummaryPrinter::AddSummary(const std::u16string& text, bool failed,
                                const std::string& json_object) {
  line_.clear();
  if (form_ == OutputForm::kJsonLines) {
    line_ = json_object;
    line_ += '\n';
  } else {
    AppendLine(line_, form_, text, /*indented=*/false, failed);
  }
  out_.Put(line_);
}

void SummaryPrinter::AddTimedLog(const std::u16string& text, bool indented,
                                 bool error, std::chrono::nanoseconds elapsed) {
  members_.clear();
  if (json()) {
    members_ = ", \"elapsed_us\": ";
    AppendMicroseconds(members_, elapsed);
  }
  AddLine(text, indented, error, members_);
}

}  // namespace cli
