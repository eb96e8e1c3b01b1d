// What zelnettest says of a verify run after its log: one summary line, or
// one JSON object, per test file, built from the run's tally, never from the
// log's text.
#ifndef CLI_VERIFY_SUMMARY_H_
#define CLI_VERIFY_SUMMARY_H_

#include <string>

#include "netwrite/run_tally.h"
#include "netwrite/system/file_api.h"
#include "netwrite/system/folder_context.h"

namespace cli {

// One line in plain words, for example
//   Summary: zeltest0.txt (buffered): 10486784 bytes read back intact
//   Summary: zeltest1.txt (unbuffered): the share lost data: 2048 of the
//   20482 pieces of 512 bytes written (1048576 of 10486784 bytes, 9.9%) did
//   not come back as written; first bad byte at offset 61440 (zeroed: zeros
//   in place of the data); close failed, error 5: Input/output error
// with the hint for each failed step's code (cli/error_hints.h); `folder`,
// what the system tells of the folder, lets a refused write's hint tell the
// buffer from the block's size.
std::u16string VerifySummaryLine(const netwrite::FileTally& file,
                                 netwrite::FileApi& api,
                                 const netwrite::FolderContext& folder = {});

// {"summary": {...}}: the test, folder, file and mode, then verified_bytes,
// first_bad_offset, bad_kind, bad_units, lost_bytes (bytes in the accepted
// pieces that did not come back as written), each failed step's error as
// {"code": N, "text": "..."} (null where nothing went wrong) and the hint
// for the first.
std::string VerifySummaryJson(const netwrite::FileTally& file,
                              netwrite::FileApi& api,
                              const std::u16string& folder,
                              const netwrite::FolderContext& context = {});

// The same object for any test that writes or reads stamped units (verify,
// stamp, check), with the test's name; a check's adds what it found of the
// file: "there", "size" and "claimed_run_id" (the run most of its units
// claim).
std::string StampedSummaryJson(const netwrite::FileTally& file,
                               netwrite::TestKind test, netwrite::FileApi& api,
                               const std::u16string& folder,
                               const netwrite::FolderContext& context = {});

// Stamp's line for a file: what was written, flushed and closed, or the
// step that failed, for example
//   Summary: zeltest0.txt (buffered): 10486784 bytes written, flushed and
//   closed
std::u16string StampSummaryLine(const netwrite::FileTally& file,
                                netwrite::FileApi& api,
                                const netwrite::FolderContext& folder = {});

// Check's line for a file: what the read-back found, as verify's, or that
// the file is not there, for example
//   Summary: zeltest1.txt (unbuffered): not there, error 2: No such file or
//   directory
std::u16string CheckSummaryLine(const netwrite::FileTally& file,
                                netwrite::FileApi& api);

// Check's line on the run it judged against, before the files' lines:
//   Summary: run id 0123456789ABCDEF, written 2026-12-16T06:17:22.123Z
//   (clock of the writing machine), the run most units claim
// or, for a folder without test files, the sentence that says so. `failed`
// is set when the line tells that nothing could be checked.
std::u16string CheckRunLine(const netwrite::RunTally& tally,
                            const std::u16string& folder, bool& failed);

// After the file lines of a run whose read-back may have come from a cache
// of the client's own (a FUSE file system, Wine), one line that says the
// results speak for this client's view, and for a FUSE client that was
// given no time after the close, suggests --settle. Empty when the
// read-back went past every cache known.
std::u16string ClientViewLine(const netwrite::RunTally& tally);

}  // namespace cli

#endif  // CLI_VERIFY_SUMMARY_H_
