#include "cli/run_deadline.h"

#include <utility>

namespace cli {

void SerialListener::OnEvent(const netwrite::RunEvent& event) {
  const std::lock_guard lock(mutex_);
  listener_.OnEvent(event);
}

void SerialListener::Seal() { mutex_.lock(); }

RunDeadline::RunDeadline(std::chrono::milliseconds limit,
                         std::function<void()> on_timeout)
    : on_timeout_(std::move(on_timeout)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  thread_ = std::thread([this, deadline] { Wait(deadline); });
}

RunDeadline::~RunDeadline() { Finish(); }

void RunDeadline::Wait(std::chrono::steady_clock::time_point deadline) {
  {
    std::unique_lock lock(mutex_);
    if (changed_.wait_until(lock, deadline,
                            [this] { return state_ != State::kRunning; })) {
      return;
    }
    state_ = State::kTimedOut;
  }
  on_timeout_();
}

void RunDeadline::Finish() {
  std::unique_lock lock(mutex_);
  if (state_ == State::kRunning) state_ = State::kFinished;
  lock.unlock();
  changed_.notify_all();
  // After a timeout this waits for the handler, which ends the process.
  if (thread_.joinable()) thread_.join();
}

}  // namespace cli
