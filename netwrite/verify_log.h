// The verify test's log lines, made from its events: unindented headings,
// indented steps, red indented failures followed by the "Error %d: %s" line
// of the failed call. A file's creation is logged in the same lines as in
// the other tests.
#ifndef NETWRITE_VERIFY_LOG_H_
#define NETWRITE_VERIFY_LOG_H_

#include <chrono>
#include <string>

#include "netwrite/system/file_api.h"
#include "netwrite/log_lines.h"
#include "netwrite/log_sink.h"
#include "netwrite/verify_events.h"

namespace netwrite {

// A step's time as the log shows it: milliseconds with three decimals,
// "(12.345 ms)".
std::string StepTimeText(std::chrono::nanoseconds elapsed);

// The run id as the log shows it: 16 upper-case hexadecimal digits.
std::string RunIdText(std::uint64_t run_id);

class VerifyLogRenderer : public VerifyListener {
 public:
  VerifyLogRenderer(LogSink& sink, FileApi& api)
      : log_(sink, api), creation_(sink, api) {}

  // Appends the event's lines. An event that carries a time has it on its
  // first line, which is the step's outcome.
  void OnEvent(const VerifyEvent& event) override;

 private:
  void Render(const VerifyStarted& event);
  void Render(const TurnStart& event) { creation_.OnTurnStart(event); }
  void Render(const Creation& event) { creation_.OnCreation(event); }
  void Render(const VerifyBlockStarted& event);
  void Render(const VerifyBlockWritten& event);
  void Render(const VerifyFlushed& event);
  void Render(const VerifyClosed& event);
  void Render(const VerifyReadBackStarted& event);
  void Render(const VerifyReadBackOpened& event);
  void Render(const VerifyReadBackDone& event);
  void Render(const VerifyCompared& event);
  // The outcome of a step that succeeds or fails with an error code.
  void Outcome(const StepResult& result, std::chrono::nanoseconds elapsed,
               const char* done, const char* failed);

  RunLog log_;
  LogRenderer creation_;  // a turn's start and creation, as in every test
};

}  // namespace netwrite

#endif  // NETWRITE_VERIFY_LOG_H_
