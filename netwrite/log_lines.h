// The test log: the run events rendered as its lines. Every fixed text of
// the log lives in log_lines.cpp (the write and limit tests) and
// verify_log.cpp (the verify test) and nowhere else, so that a front end
// that wants the facts takes them from the events, never from the text.
#ifndef NETWRITE_LOG_LINES_H_
#define NETWRITE_LOG_LINES_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "netwrite/log_sink.h"
#include "netwrite/run_events.h"
#include "netwrite/system/file_api.h"

namespace netwrite {

// The system's message text with trailing bytes of code 0x20 or below and
// trailing full stops removed. Bytes of 0x80 and above are never removed,
// so a text in a multibyte character set keeps its last character.
std::string TrimSystemText(std::string_view raw);

// The trimmed system message text for an error code; empty when the system
// has none.
std::string SystemMessageText(FileApi& api, std::int32_t code);

// The error line: the code as a signed decimal number and the system text
// inserted as it is (a per-cent sign in it is copied, not interpreted).
std::string ErrorLineText(std::int32_t code, std::string_view system_text);

// A write cut short without an error code, after "short write: ":
// "2096128 of 2097152 bytes, no error code". The code read after such a
// write is no error, and "Error 0: Success" would mislead.
std::string ShortWriteDetail(std::int32_t count, std::int32_t size);

// The message of a failed exclusive open in the size check: it names the
// full path in quotation marks, then the trimmed system text.
std::string OpenFailureMessage(std::string_view full_path,
                               std::string_view system_text);

// The red line of a size check that could not tell: the open failure
// message above, the unreadable size's, or the exception's own text.
std::string SizeCheckFailureText(FileApi& api, const SizeCheck& check);

// Appends lines to a sink on behalf of a test run. Fixed lines are wide
// texts passed unchanged; composed lines are built as 8-bit text and widened
// with the thread's character set, as the system would show them.
class RunLog {
 public:
  RunLog(LogSink& sink, FileApi& api) : sink_(sink), api_(api) {}

  void Blank() { sink_.AddLog(std::u16string(), false, false); }
  void Fixed(std::u16string_view text, bool indented, bool error = false) {
    sink_.AddLog(std::u16string(text), indented, error);
  }
  void Composed(std::string_view text, bool indented, bool error = false) {
    sink_.AddLog(api_.Widen(text), indented, error);
  }
  // A step's outcome line, with the step's time for a sink that shows it.
  void Timed(std::u16string_view text, bool indented, bool error,
             std::chrono::nanoseconds elapsed) {
    sink_.AddTimedLog(std::u16string(text), indented, error, elapsed);
  }
  void TimedComposed(std::string_view text, bool indented, bool error,
                     std::chrono::nanoseconds elapsed) {
    sink_.AddTimedLog(api_.Widen(text), indented, error, elapsed);
  }
  // The error line for a code, always indented and red.
  void Error(std::int32_t code) {
    Composed(ErrorLineText(code, SystemMessageText(api_, code)), true, true);
  }

 private:
  LogSink& sink_;
  FileApi& api_;
};

// Renders every event of a run as the log's lines, in the order they
// happen: a block's announcement before its write call, so that a hanging
// write stays visible, a raising write's error line before the line that
// judges the block, and a failed close's error line where the close happens.
// The line that reports a timed step's outcome carries the step's time.
// Verify's steps have lines of their own (verify_log.cpp); the test is the
// one the run's start names, the write test until one is named.
class LogRenderer : public RunListener {
 public:
  LogRenderer(LogSink& sink, FileApi& api) : log_(sink, api), api_(api) {}

  void OnEvent(const RunEvent& event) override;

 private:
  void Render(const RunStarted& event);
  void Render(const TurnStart& event);
  void Render(const Creation& event);
  void Render(const BlockStart& event);
  void Render(const BlockEnd& event);
  void Render(const FileFlushed& event);
  void Render(const FileClosed& event);
  void Render(const SizeCheckStart& event);
  void Render(const SizeCheck& event);
  void Render(const Settling& event);
  void Render(const ReadBackStarted& event);
  void Render(const ReadBackOpened& event);
  void Render(const ReadBackDone& event);
  void Render(const ReadBackCompared& event);
  void Render(const FileFound& event);
  void Render(const CheckedRun& event);
  void Render(const FileJudging& event);
  void Render(const RunEnded&) {}

  // Verify's block lines, which say where each block lands.
  void RenderStampedBlockStart(const BlockStart& event);
  void RenderStampedBlockEnd(const BlockEnd& event);
  // Verify's outcome of a step that succeeds or fails with an error code.
  void RenderStep(const StepResult& result, std::chrono::nanoseconds elapsed,
                  const char* done, const char* failed);

  // Verify, and stamp as its first half, write stamped blocks.
  bool verify() const {
    return test_ == TestKind::kVerify || test_ == TestKind::kStamp;
  }

  RunLog log_;
  FileApi& api_;
  TestKind test_ = TestKind::kWrite;
  // The test file whose turn it is, without its folder.
  std::string file_name_;
  // Check: before each line of a file's judgement, the file's name (verify
  // judges each file in its own turn, and needs none).
  std::string judged_prefix_;
};

}  // namespace netwrite

#endif  // NETWRITE_LOG_LINES_H_
