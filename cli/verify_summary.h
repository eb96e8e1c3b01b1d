// What zelnettest says of a verify run after its log: one summary line, or
// one JSON object, per test file, built from the run's tally, never from the
// log's text.
#ifndef CLI_VERIFY_SUMMARY_H_
#define CLI_VERIFY_SUMMARY_H_

#include <string>

#include "netwrite/run_tally.h"
#include "netwrite/system/file_api.h"

namespace cli {

// One line in plain words, for example
//   Summary: zeltest0.txt (buffered): 10486784 bytes read back intact
//   Summary: zeltest1.txt (unbuffered): first bad byte at offset 61440
//   (zeroed), 2048 bad units of 512 bytes; close failed, error 5: ...
std::u16string VerifySummaryLine(const netwrite::FileTally& file,
                                 netwrite::FileApi& api);

// {"summary": {...}}: the test, folder, file and mode, then verified_bytes,
// first_bad_offset, bad_kind, bad_units, and each failed step's error as
// {"code": N, "text": "..."} (null where nothing went wrong).
std::string VerifySummaryJson(const netwrite::FileTally& file,
                              netwrite::FileApi& api,
                              const std::u16string& folder);

}  // namespace cli

#endif  // CLI_VERIFY_SUMMARY_H_
