// zelnettest's exit statuses, and the one rule that turns a run's verdict
// into one.
#ifndef CLI_EXIT_STATUS_H_
#define CLI_EXIT_STATUS_H_

#include "netwrite/run_tally.h"

namespace cli {

inline constexpr int kExitClean = 0;
// A file's verdict is not passed or intact: a step failed, data was lost,
// or a file could not be tested.
inline constexpr int kExitNotGood = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitUncaught = 3;
inline constexpr int kExitOutputFailed = 4;
inline constexpr int kExitTimedOut = 5;
// Another run or program holds a test file; nothing was tested.
inline constexpr int kExitFolderHeld = 6;

// The status of a run that came to its end (or to its time limit).
inline int ExitStatusFor(netwrite::Verdict verdict) {
  if (netwrite::IsGood(verdict)) return kExitClean;
  return verdict == netwrite::Verdict::kTimedOut ? kExitTimedOut : kExitNotGood;
}

}  // namespace cli

#endif  // CLI_EXIT_STATUS_H_
