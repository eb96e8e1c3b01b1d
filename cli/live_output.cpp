#include "cli/live_output.h"

#include <algorithm>
#include <cerrno>

#include "cli/standard_streams.h"

namespace cli {

OutputFailed::OutputFailed(int error_code)
    : std::runtime_error("cannot write standard output: " +
                         ErrorText(error_code)),
      error_code_(error_code) {}

LiveOutput::LiveOutput(int fd, bool broken_from_start,
                       std::chrono::milliseconds delay, bool end_on_signal)
    : fd_(fd),
      delay_(delay),
      end_on_signal_(end_on_signal),
      error_(broken_from_start ? EBADF : 0) {
  // Both buffers are made here, so that a process too small for them hears
  // it as a failure to start: the flusher allocates nothing, and nothing can
  // fail in it where no caller would hear of it.
  pending_.reserve(2 * kBatchBytes);
  batch_.reserve(2 * kBatchBytes);
  flusher_ = std::thread(&LiveOutput::FlushLoop, this);
}

LiveOutput::~LiveOutput() { Finish(); }

void LiveOutput::Put(std::string_view lines) {
  if (const int error = error_.load(std::memory_order_relaxed)) {
    if (keep_running_) return;
    throw OutputFailed(error);
  }
  bool wake;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t before = pending_.size();
    pending_.append(lines);
    wake =
        before == 0 || (before < kBatchBytes && pending_.size() >= kBatchBytes);
  }
  // Only the first line of a batch, and the one that fills it, wake the
  // flusher: one wake-up per delivery, not per line.
  if (wake) wake_.notify_one();
}

int LiveOutput::Finish() {
  if (!finished_) {
    finished_ = true;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    flusher_.join();
  }
  return error_.load();
}

int LiveOutput::Signalled() const {
  return end_on_signal_ ? TakenTerminationSignal() : 0;
}

// Sleeps while nothing is pending; once a line comes, lets more gather for
// the delay (or until the batch is full, or Finish), then writes them all
// with one call. The waits are cut into slices of kSignalCheck at most, so
// that a termination signal taken meanwhile is seen soon whatever the
// delay.
void LiveOutput::FlushLoop() {
  constexpr std::chrono::milliseconds kSignalCheck{20};
  if (end_on_signal_) TakeTerminationSignals();
  std::string& batch = batch_;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (!stopping_ && pending_.empty() && Signalled() == 0) {
      wake_.wait_for(lock, kSignalCheck);
    }
    const auto deadline = std::chrono::steady_clock::now() + delay_;
    for (auto now = std::chrono::steady_clock::now();
         !stopping_ && pending_.size() < kBatchBytes && Signalled() == 0 &&
         now < deadline;
         now = std::chrono::steady_clock::now()) {
      wake_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                               kSignalCheck, deadline - now));
    }
    batch.swap(pending_);
    const bool last = stopping_;
    lock.unlock();
    Deliver(batch);
    batch.clear();
    // The lines that gathered while the batch went out may have been logged
    // before the signal (it may have come during the write): they go out
    // too.
    if (const int signal_number = Signalled()) DeliverRestAndEnd(signal_number);
    if (last) return;
    lock.lock();
  }
}

void LiveOutput::DeliverRestAndEnd(int signal_number) {
  std::string rest;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    rest.swap(pending_);
  }
  Deliver(rest);
  EndBySignal(signal_number);
}

void LiveOutput::Deliver(std::string& batch) {
  if (batch.empty() || error_.load() != 0) return;
  if (const int error = WriteAll(fd_, batch.data(), batch.size())) {
    error_.store(error);
  }
}

}  // namespace cli
