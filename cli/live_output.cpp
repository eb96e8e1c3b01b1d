#include "cli/live_output.h"

#include <cerrno>

#include "cli/standard_streams.h"

namespace cli {

OutputFailed::OutputFailed(int error_code)
    : std::runtime_error("cannot write standard output: " +
                         ErrorText(error_code)),
      error_code_(error_code) {}

LiveOutput::LiveOutput(int fd, bool broken_from_start,
                       std::chrono::milliseconds delay)
    : fd_(fd), delay_(delay), error_(broken_from_start ? EBADF : 0) {
  pending_.reserve(2 * kBatchBytes);
  flusher_ = std::thread(&LiveOutput::FlushLoop, this);
}

LiveOutput::~LiveOutput() { Finish(); }

void LiveOutput::Put(std::string_view lines) {
  if (const int error = error_.load(std::memory_order_relaxed)) {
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

// Sleeps while nothing is pending; once a line comes, lets more gather for
// the delay (or until the batch is full, or Finish), then writes them all
// with one call.
void LiveOutput::FlushLoop() {
  std::string batch;
  batch.reserve(2 * kBatchBytes);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    wake_.wait_for(lock, delay_, [this] {
      return stopping_ || pending_.size() >= kBatchBytes;
    });
    batch.swap(pending_);
    const bool last = stopping_;
    lock.unlock();
    Deliver(batch);
    batch.clear();
    if (last) return;
    lock.lock();
  }
}

void LiveOutput::Deliver(std::string& batch) {
  if (batch.empty() || error_.load() != 0) return;
  if (const int error = WriteAll(fd_, batch.data(), batch.size())) {
    error_.store(error);
  }
}

}  // namespace cli
