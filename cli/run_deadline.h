// The end of a run that must be over by a time limit (--timeout). Either
// the run gets there first (Finish), or the limit's own thread does and
// runs the timeout's handler, which reports where the run stood and ends
// the process; never both. The handler cannot wait for the run's thread:
// that thread may be held in the kernel by a file call that a network
// client has already taken, and stay there until the server answers.
#ifndef CLI_RUN_DEADLINE_H_
#define CLI_RUN_DEADLINE_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "netwrite/run_events.h"

namespace cli {

// Hands a run's events to a listener one at a time, under a lock that the
// timeout's handler takes for good (Seal): after it, no event reaches the
// listener, so the handler reads a tally that no longer changes, and a run
// that comes back from a hung call waits until the process ends.
class SerialListener : public netwrite::RunListener {
 public:
  explicit SerialListener(netwrite::RunListener& listener)
      : listener_(listener) {}

  void OnEvent(const netwrite::RunEvent& event) override;
  // Waits for the event being handed over, if any; never lets go.
  void Seal();

 private:
  netwrite::RunListener& listener_;
  std::mutex mutex_;
};

class RunDeadline {
 public:
  // Starts the clock. `on_timeout` runs on the deadline's own thread once
  // `limit` has passed without Finish, and ends the process (a handler that
  // returns lets Finish return too).
  RunDeadline(std::chrono::milliseconds limit,
              std::function<void()> on_timeout);
  // Finishes, if the run has not.
  ~RunDeadline();
  RunDeadline(const RunDeadline&) = delete;
  RunDeadline& operator=(const RunDeadline&) = delete;

  // The run is over. Returns once the deadline's thread has ended without
  // acting; when the timeout has already begun, waits for its handler,
  // which ends the process.
  void Finish();

 private:
  enum class State { kRunning, kFinished, kTimedOut };
  void Wait(std::chrono::steady_clock::time_point deadline);

  std::function<void()> on_timeout_;
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::kRunning;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace cli

#endif  // CLI_RUN_DEADLINE_H_
