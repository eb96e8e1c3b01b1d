// The summary of a run in words and as JSON: one line, or one object, per
// test file.
#ifndef CLI_SUMMARY_FORMAT_H_
#define CLI_SUMMARY_FORMAT_H_

#include <string>

#include "cli/run_summary.h"
#include "cli/summary_printer.h"

namespace cli {

// A number as the summary's words show it: plain decimal.
std::u16string Decimal(std::int64_t value);

// "error 22: Invalid argument", or "error 317" when the system has no text.
std::u16string CodeWords(std::int32_t code, const std::u16string& text);

// The file's name without its folder: "zeltest0.txt" or "zeltest1.txt".
std::u16string SummaryFileName(const FileSummary& file);

// One line in plain words, starting with "Summary: " and the file and its
// mode, for example
//   Summary: zeltest1.txt (unbuffered): largest block written in full 4096
//   bytes; first failed block 4608 bytes (BytesWritten: -1), error 22:
//   Invalid argument
std::u16string SummaryLine(const FileSummary& file, TestKind test);

// {"summary": {...}} with the same facts as named fields; absent facts are
// null. The write test adds expected, actual and consistent.
std::string SummaryJson(const FileSummary& file, TestKind test,
                        const std::u16string& folder);

// Prints the summary after the log: a blank line first when the log was
// printed above it (not in the JSON form), then one line per file.
void PrintSummary(SummaryPrinter& printer,
                  const std::vector<FileSummary>& files, TestKind test,
                  const std::u16string& folder, bool after_log, bool json);

}  // namespace cli

#endif  // CLI_SUMMARY_FORMAT_H_
