// The summary of a run in words and as JSON: one line, or one object, per
// test file.
#ifndef CLI_SUMMARY_FORMAT_H_
#define CLI_SUMMARY_FORMAT_H_

#include <cstdint>
#include <string>

#include "cli/error_hints.h"
#include "cli/summary_printer.h"
#include "netwrite/run_tally.h"
#include "netwrite/system/file_api.h"
#include "netwrite/system/folder_context.h"

namespace cli {

// What the summary says of a test file that was written and closed without
// error and then was not there.
inline constexpr char16_t kDisappearedWords[] =
    u"the file disappeared after the close (the share did not keep it)";

// What the summary says of the test file whose turn the run's time limit
// cut short; the line after the files' names the step where the run stood.
inline constexpr char16_t kCutShortWords[] =
    u"cut short by the time limit, at the step named below";

// A number as the summary's words show it: plain decimal.
std::u16string Decimal(std::int64_t value);

// "error 22: Invalid argument", or "error 317" when the system has no text.
std::u16string CodeWords(std::int32_t code, const std::u16string& text);

// The system's trimmed text for the code, and the code in words with it.
std::u16string SystemText(netwrite::FileApi& api, std::int32_t code);
std::u16string SystemCodeWords(netwrite::FileApi& api, std::int32_t code);

// The first failed block of a file, cut short without an error code:
// "short write: 2096128 of 2097152 bytes, no error code".
std::u16string ShortWriteWords(const netwrite::FileTally& file,
                               netwrite::FileApi& api);

// A test file's write call, buffered or unbuffered as the file was opened.
FailedCall WriteCall(const netwrite::FileTally& file);

// What the file's tally and the folder's facts tell about its failed
// block's buffer, for the hint after an unbuffered write's error.
BufferFacts BufferFactsOf(const netwrite::FileTally& file,
                          netwrite::TestKind test,
                          const netwrite::FolderContext& folder);

// The code in words with the system's text, then the hint in parentheses
// unless it is empty.
std::u16string HintedCodeWords(netwrite::FileApi& api, std::int32_t code,
                               const std::u16string& hint);

// The file's name without its folder: "zeltest0.txt" or "zeltest1.txt".
std::u16string SummaryFileName(const netwrite::FileTally& file);

// The file and its mode: "zeltest1.txt (unbuffered)".
std::u16string FileLabel(const netwrite::FileTally& file);

// One line in plain words for the write or the limit test, starting with
// "Summary: " and the file and its mode (and with aligned buffers, their
// alignment), for example
//   Summary: zeltest1.txt (unbuffered): largest block written in full 4096
//   bytes; first failed block 4608 bytes (BytesWritten: -1), error 22:
//   Invalid argument (...)
// What the system tells of the folder (`folder`) lets the hint after a
// refused unbuffered write say whether the buffer or the size was refused.
std::u16string SummaryLine(const netwrite::FileTally& file,
                           netwrite::TestKind test, netwrite::FileApi& api,
                           const netwrite::FolderContext& folder = {});

// {"summary": {...}} with the same facts as named fields; absent facts are
// null. The write test adds expected, actual and consistent.
std::string SummaryJson(const netwrite::FileTally& file,
                        netwrite::TestKind test, const std::u16string& folder,
                        netwrite::FileApi& api,
                        const netwrite::FolderContext& context = {});

// The file's verdict as a JSON string: "passed", "lost", ...
std::string VerdictJson(const netwrite::FileTally& file,
                        netwrite::TestKind test);

// A moment as ISO 8601 in UTC, to the millisecond:
// "2026-12-16T06:17:22.123Z".
std::u16string UtcText(netwrite::SystemTime time);

// {"result": {...}}: the run as a whole, the last object of its output:
// test, folder, run_id (verify; else null), started, ended (null for a run
// that did not end), verdict and exit_status. The test and the verdict are
// given: a run stopped before it began has no test in its tally, and one
// that timed out has its verdict from the time limit.
std::string ResultJson(netwrite::TestKind test, const netwrite::RunTally& tally,
                       const std::u16string& folder, netwrite::Verdict verdict,
                       int exit_status);

// Prints the summary after the log: a blank line first when the log was
// printed above it (not in the JSON form), then for verify the run's id and
// start (text forms), then one line per file, red where the file's verdict
// is not good. `context` is what the system tells of the folder.
void PrintSummary(SummaryPrinter& printer, const netwrite::RunTally& tally,
                  const std::u16string& folder, bool after_log,
                  netwrite::FileApi& api,
                  const netwrite::FolderContext& context = {});

}  // namespace cli

#endif  // CLI_SUMMARY_FORMAT_H_
