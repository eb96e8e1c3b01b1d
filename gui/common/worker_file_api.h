// The file layer as the windows use it: every call that can wait for the
// network runs on a worker thread of its own, while the window's thread
// waits for it and only paints. A run holds the window's thread from its
// first line to its last, and a share that stops answering holds a file
// call for as long as it likes: the window must still show the line that
// announced the call, without letting input in.
#ifndef GUI_COMMON_WORKER_FILE_API_H_
#define GUI_COMMON_WORKER_FILE_API_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "netwrite/system/file_api.h"

namespace zelwindow {

// How long a file call may run before the window paints: short enough that
// a line logged just before a call that hangs is on screen within 0.1 s,
// paint included; long enough that the calls that return at once, nearly
// all of them, never cost a paint.
inline constexpr std::chrono::milliseconds kPaintWhileWaitingEvery{30};

class WorkerFileApi : public netwrite::FileApi {
 public:
  // `paint` shows the window's newest lines and whatever else needs
  // painting; it must take no input. It is called on the waiting thread
  // every kPaintWhileWaitingEvery for as long as a call lasts.
  WorkerFileApi(std::unique_ptr<netwrite::FileApi> inner,
                std::function<void()> paint);
  ~WorkerFileApi() override;
  WorkerFileApi(const WorkerFileApi&) = delete;
  WorkerFileApi& operator=(const WorkerFileApi&) = delete;

  netwrite::OpenResult CreateTestFile(const std::string& name,
                                      bool no_buffering) override;
  netwrite::OpenResult CreateHeldTestFile(const std::string& name,
                                          bool no_buffering) override;
  netwrite::WriteResult Write(netwrite::FileHandle handle,
                              const std::byte* buffer, std::int32_t n) override;
  void Rewind(netwrite::FileHandle handle) override;
  netwrite::StepResult Close(netwrite::FileHandle handle) override;
  netwrite::StepResult Flush(netwrite::FileHandle handle) override;
  netwrite::ReadBackResult OpenReadBack(const std::string& name) override;
  netwrite::ReadBackResult OpenToCheck(const std::string& name) override;
  netwrite::ReadBackResult OpenHeldReadBack(
      const std::string& name, netwrite::FileHandle writer) override;
  netwrite::ReadResult Read(netwrite::FileHandle handle, std::byte* buffer,
                            std::int32_t n) override;
  netwrite::OpenResult OpenExclusiveRead(const std::string& name) override;
  netwrite::SizeResult FileSize(netwrite::FileHandle handle) override;
  std::optional<std::uint32_t> DirectIoMemoryAlignment(
      netwrite::FileHandle handle) override;
  // The worker's last error, read right after its last call: the system
  // keeps one per thread, and the failed call ran there.
  std::int32_t LastError() override;
  bool IsHeldElsewhere(std::int32_t code) override;
  // These never touch a file: they run on the calling thread.
  std::string RawSystemMessage(std::int32_t code) override;
  std::string FullPathName(const std::string& name) override;
  std::string Narrow(std::u16string_view text) override;
  std::u16string Widen(std::string_view text) override;
  std::unique_ptr<std::byte[]> AllocateBlock(std::int32_t n) override;
  netwrite::AlignedBlock AllocateAlignedBlock(std::size_t n,
                                              std::size_t alignment) override;

 private:
  // Runs `call` on the worker and returns its result, or rethrows here
  // what it threw. Painting goes on while it runs; should a paint throw,
  // the call is still waited for, and the paint's exception is thrown once
  // it has ended (its result is then lost).
  template <typename Call>
  auto OnWorker(Call call) -> std::invoke_result_t<Call> {
    using Result = std::invoke_result_t<Call>;
    if constexpr (std::is_void_v<Result>) {
      RunOnWorker([&] { call(); });
    } else {
      Result result{};
      RunOnWorker([&] { result = call(); });
      return result;
    }
  }
  void RunOnWorker(const std::function<void()>& job);
  // Paints until the posted job is done, then gives back what a paint
  // threw, if one did: the job always ends before the caller goes on.
  std::exception_ptr WaitPainting(std::unique_lock<std::mutex>& lock);
  void Serve();

  std::unique_ptr<netwrite::FileApi> inner_;
  std::function<void()> paint_;
  std::mutex mutex_;
  std::condition_variable job_posted_;
  std::condition_variable job_done_;
  const std::function<void()>* job_ = nullptr;
  int job_processor_ = -1;  // where the thread that posted the job runs
  std::exception_ptr failure_;
  std::int32_t last_error_ = 0;
  bool done_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace zelwindow

#endif  // GUI_COMMON_WORKER_FILE_API_H_
