// A run's figures in the Prometheus text format, for the textfile collector
// of the node exporter (Linux) or of the Windows exporter: what each test
// file and the run came to, from the run's tally and verdicts, never from
// its log. The metric names are what the alert rules of docs/monitoring
// read:
//
// Per test file, labelled test, folder, file and buffered ("true"/"false"):
//   zelnettest_verdict{...,verdict="lost"} 2    the file's verdict as a
//                                               number and as a label
//   zelnettest_written_bytes                    bytes written in full
//   zelnettest_largest_block_bytes              limit: the largest block
//                                               written in full
//   zelnettest_verified_bytes, zelnettest_bad_units
//                                               verify: what the read-back
//                                               compared, and found bad
//                                               (only for a file read back)
//   zelnettest_first_bad_offset_bytes           verify: only when a byte is
//                                               bad
//   zelnettest_step_error_code{...,step="..."}  the system's code of each
//                                               step that failed: create,
//                                               write, flush, close, open,
//                                               read or size
// Per run, labelled test and folder:
//   zelnettest_run_verdict{...,verdict="..."}, zelnettest_run_duration_seconds,
//   zelnettest_run_end_timestamp_seconds (Unix time),
//   zelnettest_run_exit_status
//
// Verdict numbers: passed and intact 0, failed 1, lost 2, untested 3,
// timed_out 4. Every run has both test files' series: a file that the run
// never reached is untested, the file whose turn a timeout cut short
// timed_out. The folder label is the folder as the text forms show it
// (control characters and bytes that are no character as \xNN).
#ifndef CLI_RUN_METRICS_H_
#define CLI_RUN_METRICS_H_

#include <chrono>
#include <string>

#include "netwrite/run_tally.h"

namespace cli {

// What the metrics say about the run beyond its tally.
struct RunEnd {
  netwrite::TestKind test = netwrite::TestKind::kWrite;
  std::u16string folder;  // as given
  bool timed_out = false;
  std::chrono::duration<double> duration{0};
  netwrite::SystemTime ended;
  int exit_status = 0;
};

// The verdict's number in the metrics.
int VerdictNumber(netwrite::Verdict verdict);

std::string RunMetrics(const netwrite::RunTally& tally, const RunEnd& end);

}  // namespace cli

#endif  // CLI_RUN_METRICS_H_
