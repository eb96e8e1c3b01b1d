#include "gui/common/worker_file_api.h"

#include <utility>

#include "gui/common/thread_placement.h"

namespace zelwindow {

WorkerFileApi::WorkerFileApi(std::unique_ptr<netwrite::FileApi> inner,
                             std::function<void()> paint)
    : inner_(std::move(inner)), paint_(std::move(paint)) {
  worker_ = std::thread([this] { Serve(); });
}

WorkerFileApi::~WorkerFileApi() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  job_posted_.notify_one();
  worker_.join();
}

// Each side wakes the other only after letting go of the lock: a thread
// woken while the lock is still held would only wait again for it, which
// costs two more switches between the threads on every call.
void WorkerFileApi::RunOnWorker(const std::function<void()>& job) {
  const int processor = CurrentProcessor();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    job_processor_ = processor;
    done_ = false;
  }
  job_posted_.notify_one();
  std::unique_lock<std::mutex> lock(mutex_);
  const std::exception_ptr paint_failure = WaitPainting(lock);
  // The call's own exception goes with the call's result: a paint that
  // failed meanwhile ends the run in its place.
  const std::exception_ptr call_failure = std::exchange(failure_, nullptr);
  if (paint_failure) std::rethrow_exception(paint_failure);
  if (call_failure) std::rethrow_exception(call_failure);
}

std::exception_ptr WorkerFileApi::WaitPainting(
    std::unique_lock<std::mutex>& lock) {
  const auto done = [this] { return done_; };
  while (!job_done_.wait_for(lock, kPaintWhileWaitingEvery, done)) {
    // Painting sends messages and takes time: the worker must be able to
    // finish meanwhile.
    lock.unlock();
    try {
      paint_();
    } catch (...) {
      // Not thrown from here: the worker still runs the call, on the
      // caller's result and with the job posted, and the next call would
      // take that result for its own. No second try at painting.
      lock.lock();
      job_done_.wait(lock, done);
      return std::current_exception();
    }
    lock.lock();
  }
  return nullptr;
}

void WorkerFileApi::Serve() {
  int placed_on = -1;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    job_posted_.wait(lock, [this] { return stopping_ || job_ != nullptr; });
    if (stopping_) return;
    const std::function<void()>* job = std::exchange(job_, nullptr);
    const int processor = job_processor_;
    lock.unlock();
    // The worker runs where the thread that waits for it runs: the two
    // never run at once, each wakes the other without a call across
    // processors, and a block that the waiting thread has just filled is
    // written from that processor's caches.
    if (processor != placed_on && StayOnProcessor(processor)) {
      placed_on = processor;
    }
    std::exception_ptr failure;
    try {
      (*job)();
    } catch (...) {
      failure = std::current_exception();
    }
    // Read before anything else on this thread can change it.
    const std::int32_t last_error = inner_->LastError();
    lock.lock();
    failure_ = failure;
    last_error_ = last_error;
    done_ = true;
    lock.unlock();
    job_done_.notify_one();
    lock.lock();
  }
}

netwrite::OpenResult WorkerFileApi::CreateTestFile(const std::string& name,
                                                   bool no_buffering) {
  return OnWorker([&] { return inner_->CreateTestFile(name, no_buffering); });
}

netwrite::OpenResult WorkerFileApi::CreateHeldTestFile(const std::string& name,
                                                       bool no_buffering) {
  return OnWorker(
      [&] { return inner_->CreateHeldTestFile(name, no_buffering); });
}

netwrite::WriteResult WorkerFileApi::Write(netwrite::FileHandle handle,
                                           const std::byte* buffer,
                                           std::int32_t n) {
  return OnWorker([&] { return inner_->Write(handle, buffer, n); });
}

void WorkerFileApi::Rewind(netwrite::FileHandle handle) {
  // Moves a position that this machine keeps: it never waits for a server.
  inner_->Rewind(handle);
}

netwrite::StepResult WorkerFileApi::Close(netwrite::FileHandle handle) {
  return OnWorker([&] { return inner_->Close(handle); });
}

netwrite::StepResult WorkerFileApi::Flush(netwrite::FileHandle handle) {
  return OnWorker([&] { return inner_->Flush(handle); });
}

netwrite::ReadBackResult WorkerFileApi::OpenReadBack(const std::string& name) {
  return OnWorker([&] { return inner_->OpenReadBack(name); });
}

netwrite::ReadBackResult WorkerFileApi::OpenToCheck(const std::string& name) {
  return OnWorker([&] { return inner_->OpenToCheck(name); });
}

netwrite::ReadBackResult WorkerFileApi::OpenHeldReadBack(
    const std::string& name, netwrite::FileHandle writer) {
  return OnWorker([&] { return inner_->OpenHeldReadBack(name, writer); });
}

netwrite::ReadResult WorkerFileApi::Read(netwrite::FileHandle handle,
                                         std::byte* buffer, std::int32_t n) {
  return OnWorker([&] { return inner_->Read(handle, buffer, n); });
}

netwrite::OpenResult WorkerFileApi::OpenExclusiveRead(const std::string& name) {
  return OnWorker([&] { return inner_->OpenExclusiveRead(name); });
}

netwrite::SizeResult WorkerFileApi::FileSize(netwrite::FileHandle handle) {
  return OnWorker([&] { return inner_->FileSize(handle); });
}

std::optional<std::uint32_t> WorkerFileApi::DirectIoMemoryAlignment(
    netwrite::FileHandle handle) {
  return OnWorker([&] { return inner_->DirectIoMemoryAlignment(handle); });
}

std::int32_t WorkerFileApi::LastError() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return last_error_;
}

bool WorkerFileApi::IsHeldElsewhere(std::int32_t code) {
  return inner_->IsHeldElsewhere(code);
}

std::string WorkerFileApi::RawSystemMessage(std::int32_t code) {
  return inner_->RawSystemMessage(code);
}

std::string WorkerFileApi::FullPathName(const std::string& name) {
  return inner_->FullPathName(name);
}

std::string WorkerFileApi::Narrow(std::u16string_view text) {
  return inner_->Narrow(text);
}

std::u16string WorkerFileApi::Widen(std::string_view text) {
  return inner_->Widen(text);
}

std::unique_ptr<std::byte[]> WorkerFileApi::AllocateBlock(std::int32_t n) {
  return inner_->AllocateBlock(n);
}

netwrite::AlignedBlock WorkerFileApi::AllocateAlignedBlock(
    std::size_t n, std::size_t alignment) {
  return inner_->AllocateAlignedBlock(n, alignment);
}

}  // namespace zelwindow
