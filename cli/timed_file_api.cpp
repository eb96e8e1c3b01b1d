#include "cli/timed_file_api.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// Notes the time since its construction when it goes, so that a write that
// raises is timed as well as one that returns.
class WriteTimer {
 public:
  explicit WriteTimer(std::optional<std::chrono::nanoseconds>& result)
      : result_(result), start_(Clock::now()) {}
  WriteTimer(const WriteTimer&) = delete;
  WriteTimer& operator=(const WriteTimer&) = delete;
  ~WriteTimer() { result_ = Clock::now() - start_; }

 private:
  std::optional<std::chrono::nanoseconds>& result_;
  Clock::time_point start_;
};

}  // namespace

netwrite::WriteResult TimedFileApi::Write(netwrite::FileHandle handle,
                                          const std::byte* buffer,
                                          std::int32_t n) {
  // Two clock reads (tens of nanoseconds each) around the call and nothing
  // else inside, so the figure is the system's time for the write. A clock
  // read that succeeds leaves the thread's last error code alone, so a run
  // that asks for it after a raising write still gets the write's.
  const WriteTimer timer(last_write_);
  return inner_.Write(handle, buffer, n);
}

netwrite::OpenResult TimedFileApi::CreateTestFile(const std::string& name,
                                                  bool no_buffering) {
  return inner_.CreateTestFile(name, no_buffering);
}

void TimedFileApi::Rewind(netwrite::FileHandle handle) {
  inner_.Rewind(handle);
}

netwrite::StepResult TimedFileApi::Close(netwrite::FileHandle handle) {
  return inner_.Close(handle);
}

netwrite::StepResult TimedFileApi::Flush(netwrite::FileHandle handle) {
  return inner_.Flush(handle);
}

netwrite::ReadBackResult TimedFileApi::OpenReadBack(const std::string& name) {
  return inner_.OpenReadBack(name);
}

netwrite::ReadResult TimedFileApi::Read(netwrite::FileHandle handle,
                                        std::byte* buffer, std::int32_t n) {
  return inner_.Read(handle, buffer, n);
}

netwrite::OpenResult TimedFileApi::OpenExclusiveRead(const std::string& name) {
  return inner_.OpenExclusiveRead(name);
}

netwrite::SizeResult TimedFileApi::FileSize(netwrite::FileHandle handle) {
  return inner_.FileSize(handle);
}

std::int32_t TimedFileApi::LastError() { return inner_.LastError(); }

std::string TimedFileApi::RawSystemMessage(std::int32_t code) {
  return inner_.RawSystemMessage(code);
}

std::string TimedFileApi::FullPathName(const std::string& name) {
  return inner_.FullPathName(name);
}

std::string TimedFileApi::Narrow(std::u16string_view text) {
  return inner_.Narrow(text);
}

std::u16string TimedFileApi::Widen(std::string_view text) {
  return inner_.Widen(text);
}

std::unique_ptr<std::byte[]> TimedFileApi::AllocateBlock(std::int32_t n) {
  return inner_.AllocateBlock(n);
}

netwrite::AlignedBlock TimedFileApi::AllocateAlignedBlock(
    std::size_t n, std::size_t alignment) {
  return inner_.AllocateAlignedBlock(n, alignment);
}

}  // namespace cli
