// Log lines delivered promptly without a system call per line.
//
// A user reads the tool's timing as the share's, so printing must not add
// a write to every block; but the user also watches the log most closely
// when the share hangs, so a line must not wait for the next one either.
// Lines are gathered in memory and a small flusher thread writes whatever
// has gathered once a line has waited kDeliveryDelay (or kBatchBytes have
// gathered), also while the
// logging thread is blocked in a file call that hangs, and everything left
// at Finish.
//
// The first failed write is kept: later lines are dropped (nobody can read
// them and they would only pile up in memory), Put throws OutputFailed so
// that the run stops writing to a share whose result nobody will see, and
// Finish reports the error.
#ifndef CLI_LIVE_OUTPUT_H_
#define CLI_LIVE_OUTPUT_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "cli/printer.h"

namespace cli {

// At most this long between a line's logging and its write, as long as the
// reader keeps up: well under the 0.1 s a reader notices, and long enough
// that a limit test's thousands of lines take a few dozen writes.
inline constexpr std::chrono::milliseconds kDeliveryDelay{40};

// A batch that has grown to this size is written at once: a buffer of
// this size stays in the processor's cache while lines come in quickly,
// and a reader that keeps up never lets more pile up in memory.
inline constexpr std::size_t kBatchBytes = 64 * 1024;

// Thrown by Put once the output has failed.
class OutputFailed : public std::runtime_error {
 public:
  explicit OutputFailed(int error_code);
  int error_code() const { return error_code_; }

 private:
  int error_code_;
};

class LiveOutput : public LineOutput {
 public:
  // Writes to the descriptor fd. When broken_from_start is set (standard
  // output was closed when the program started) nothing is written and
  // the output has failed with EBADF from the first line on. With
  // end_on_signal, the flusher takes the termination signals that the
  // calling thread holds (standard_streams.h): it writes what has gathered
  // and ends the process by the signal.
  explicit LiveOutput(int fd, bool broken_from_start = false,
                      std::chrono::milliseconds delay = kDeliveryDelay,
                      bool end_on_signal = false);
  ~LiveOutput() override;
  LiveOutput(const LiveOutput&) = delete;
  LiveOutput& operator=(const LiveOutput&) = delete;

  void Put(std::string_view lines) override;

  // From now on Put drops lines quietly once the output has failed,
  // instead of throwing OutputFailed: for a run whose result goes elsewhere
  // too. Finish still reports the error.
  void KeepRunningAfterFailure() { keep_running_ = true; }

  // Writes what is left and stops the flusher: 0 when every line went out,
  // else the error code of the first failed write. Call once, at the end.
  int Finish();

 private:
  void FlushLoop();
  // The termination signal taken, if this output takes them; else 0.
  int Signalled() const;
  // After a termination signal: writes what has gathered since the last
  // batch, then ends the process by the signal.
  [[noreturn]] void DeliverRestAndEnd(int signal_number);
  // Writes the gathered bytes; records the first failure.
  void Deliver(std::string& batch);

  const int fd_;
  const std::chrono::milliseconds delay_;
  const bool end_on_signal_;
  std::string batch_;  // the flusher's: the lines on their way out
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string pending_;        // guarded by mutex_
  bool stopping_ = false;      // guarded by mutex_
  std::atomic<int> error_{0};  // the first write error, 0 while none
  std::thread flusher_;
  bool finished_ = false;
  bool keep_running_ = false;
};

}  // namespace cli

#endif  // CLI_LIVE_OUTPUT_H_
