// The stamp and check commands of the real zelnettest, run as child
// processes: a stamp with the run id it printed, a check with or without
// the run it is told to expect, in the --json form and in the text form a
// user reads.
#ifndef TESTS_SHARES_STAMP_CHECK_RUN_H_
#define TESTS_SHARES_STAMP_CHECK_RUN_H_

#include <string>

#include "tests/shares/zelnettest_run.h"

namespace shares {

struct StampRun {
  RunResult run;
  // From its {"result"} line, without the quotes; "" (with a test failure)
  // when it printed none.
  std::string run_id;
};

// zelnettest --json stamp FOLDER.
StampRun Stamp(const std::string& folder);

// zelnettest --json check FOLDER [--run RUN_ID].
RunResult Check(const std::string& folder, const std::string& run_id = "");

// A run of the text form: what a user reads.
struct TextRun {
  int exit_code = -1;
  std::string out;
};

// zelnettest TEST FOLDER [--run RUN_ID], as a user types it.
TextRun RunText(const std::string& test, const std::string& folder,
                const std::string& run_id = "");

// The run's {"result": ...} line, or "" when it has none.
std::string ResultLine(const RunResult& run);

// The summary of the named file among the run's {"summary"} lines, or "".
std::string SummaryOf(const RunResult& run, const std::string& file);

// A JSON string's text, quoted as JsonField gives it.
std::string JsonString(const std::string& text);

}  // namespace shares

#endif  // TESTS_SHARES_STAMP_CHECK_RUN_H_
