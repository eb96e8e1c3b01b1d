// A listener that hands every event of a run to both the log renderer and
// the tally, for the suites that check a run's log and its verdicts.
#ifndef TESTS_NETWRITE_LOG_AND_TALLY_H_
#define TESTS_NETWRITE_LOG_AND_TALLY_H_

#include "netwrite/log_lines.h"
#include "netwrite/run_events.h"
#include "netwrite/run_tally.h"

namespace netwrite_test {

class BothListeners : public netwrite::RunListener {
 public:
  BothListeners(netwrite::LogSink& sink, netwrite::FileApi& api)
      : renderer(sink, api) {}
  void OnEvent(const netwrite::RunEvent& event) override {
    renderer.OnEvent(event);
    tally.OnEvent(event);
  }
  netwrite::LogRenderer renderer;
  netwrite::RunTally tally;
};

}  // namespace netwrite_test

#endif  // TESTS_NETWRITE_LOG_AND_TALLY_H_
