// What zelnettest makes of a verify run: its log lines (with each step's
// time in the JSON form), then one summary line per test file built from
// the run's events, never from the log's text.
#ifndef CLI_VERIFY_REPORT_H_
#define CLI_VERIFY_REPORT_H_

#include <string>

#include "cli/summary_printer.h"
#include "netwrite/system/file_api.h"
#include "netwrite/verify_events.h"
#include "netwrite/verify_log.h"
#include "netwrite/verify_tally.h"

namespace cli {

// One line in plain words, for example
//   Summary: zeltest0.txt (buffered): 10486784 bytes read back intact
//   Summary: zeltest1.txt (unbuffered): first bad byte at offset 61440
//   (zeroed), 2048 bad units of 512 bytes; close failed, error 5: ...
std::u16string VerifySummaryLine(const netwrite::VerifyFileOutcome& file,
                                 netwrite::FileApi& api);

// {"summary": {...}}: the test, folder, file and mode, then verified_bytes,
// first_bad_offset, bad_kind, bad_units, and each failed step's error as
// {"code": N, "text": "..."} (null where nothing went wrong).
std::string VerifySummaryJson(const netwrite::VerifyFileOutcome& file,
                              netwrite::FileApi& api,
                              const std::u16string& folder);

class VerifyReport : public netwrite::VerifyListener {
 public:
  // `printer` takes the log lines unless `quiet`; the summary always.
  VerifyReport(SummaryPrinter& printer, netwrite::FileApi& api, bool quiet)
      : printer_(printer), api_(api), quiet_(quiet), renderer_(printer, api) {}

  void OnEvent(const netwrite::VerifyEvent& event) override;

  // The summary after the log: a blank line first in the text forms when
  // the log was printed, then one line per test file.
  void Finish(const std::u16string& folder, bool json);

  // Whether anything was lost or any step failed.
  bool failed() const { return tally_.failed(); }

 private:
  SummaryPrinter& printer_;
  netwrite::FileApi& api_;
  bool quiet_;
  netwrite::VerifyLogRenderer renderer_;
  netwrite::VerifyTally tally_;
};

}  // namespace cli

#endif  // CLI_VERIFY_REPORT_H_
