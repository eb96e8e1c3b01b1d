#include "netwrite/verify_run.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "netwrite/run_steps.h"
#include "netwrite/write_run.h"

namespace netwrite {
namespace {

using Clock = std::chrono::steady_clock;

// The buffer holds the largest block; reads use all of it at once.
constexpr std::int32_t kLargestBlock =
    *std::max_element(kWriteBlockSizes.begin(), kWriteBlockSizes.end());

std::chrono::nanoseconds Since(Clock::time_point start) {
  return Clock::now() - start;
}

bool Usable(FileHandle handle) {
  return handle != kInvalidHandle && handle != 0;
}

// Closes a usable handle on every way out that did not close it as a step
// of its own (an exception from the listener or the heap), so that no file
// stays open and locked.
class HeldHandle {
 public:
  HeldHandle(FileApi& api, FileHandle handle)
      : api_(api), handle_(Usable(handle) ? handle : kInvalidHandle) {}
  HeldHandle(const HeldHandle&) = delete;
  HeldHandle& operator=(const HeldHandle&) = delete;
  ~HeldHandle() {
    if (handle_ != kInvalidHandle) api_.Close(handle_);
  }

  // The close as a step: its outcome.
  StepResult Close() {
    const FileHandle handle = std::exchange(handle_, kInvalidHandle);
    return api_.Close(handle);
  }

 private:
  FileApi& api_;
  FileHandle handle_;
};

}  // namespace

std::int64_t VerifyWrittenSize() {
  return std::accumulate(kWriteBlockSizes.begin(), kWriteBlockSizes.end(),
                         std::int64_t{0});
}

void VerifyRun::Run(std::u16string_view path_text) {
  buffer_ = api_.AllocateAlignedBlock(kLargestBlock, kDirectIoAlignment);
  written_ = api_.AllocateAlignedBlock(
      static_cast<std::size_t>(VerifyWrittenSize()), kDirectIoAlignment);
  listener_.OnEvent(VerifyStarted{run_id_});
  const std::string network_path = NetworkPath(api_, path_text);
  for (int file_index = 0; file_index < kTestFileCount; ++file_index) {
    RunFile(network_path, file_index);
  }
}

void VerifyRun::RunFile(const std::string& network_path, int file_index) {
  const std::string file_name = TestFileName(network_path, file_index);
  listener_.OnEvent(
      TurnStart{file_index, !IsUnbuffered(file_index), file_name});
  const OpenResult created =
      api_.CreateTestFile(file_name, IsUnbuffered(file_index));
  HeldHandle file(api_, created.handle);
  const bool usable = Usable(created.handle);
  listener_.OnEvent(
      Creation{file_index, created.handle, usable, created.error_code});
  if (!usable) return;

  WriteBlocks(created.handle, file_index);
  Clock::time_point start = Clock::now();
  const StepResult flushed = api_.Flush(created.handle);
  listener_.OnEvent(VerifyFlushed{flushed, Since(start)});
  start = Clock::now();
  const StepResult closed = file.Close();
  listener_.OnEvent(VerifyClosed{closed, Since(start)});
  ReadBack(file_name, file_index);
}

void VerifyRun::WriteBlocks(FileHandle handle, int file_index) {
  StampUnits(run_id_, static_cast<std::uint32_t>(file_index), 0,
             written_.data(), written_.size());
  std::int64_t offset = 0;
  for (const std::int32_t n : kWriteBlockSizes) {
    // Each block goes out from the start of an aligned buffer, whatever its
    // offset in the file.
    std::memcpy(buffer_.data(), written_.data() + offset,
                static_cast<std::size_t>(n));
    listener_.OnEvent(VerifyBlockStarted{offset, n});
    const Clock::time_point start = Clock::now();
    const WriteResult written = api_.Write(handle, buffer_.data(), n);
    listener_.OnEvent(VerifyBlockWritten{offset, n, written, Since(start)});
    // Later blocks would land at another offset than their stamps say;
    // the read-back shows what the folder kept of this one.
    if (written.count != n) return;
    offset += n;
  }
}

void VerifyRun::ReadBack(const std::string& file_name, int file_index) {
  listener_.OnEvent(VerifyReadBackStarted{});
  const Clock::time_point start = Clock::now();
  const ReadBackResult opened = api_.OpenReadBack(file_name);
  listener_.OnEvent(VerifyReadBackOpened{opened, Since(start)});
  if (!Usable(opened.handle)) return;
  // Its close reports nothing about the data: its outcome is not asked for.
  const HeldHandle guard(api_, opened.handle);

  const std::int64_t written_size = VerifyWrittenSize();
  ReadBackChecker checker(run_id_, static_cast<std::uint32_t>(file_index),
                          written_size, written_.data());
  const VerifyReadBackDone done = ReadAll(opened.handle, checker);
  listener_.OnEvent(done);
  // After a failed read the rest of the file is unknown, not missing: only
  // what was read is judged.
  listener_.OnEvent(VerifyCompared{
      written_size, done.ok ? checker.End() : checker.finding()});
}

VerifyReadBackDone VerifyRun::ReadAll(FileHandle handle,
                                      ReadBackChecker& checker) {
  VerifyReadBackDone done;
  // A file that keeps growing is not read forever: one buffer beyond what
  // was written is enough to tell that it is longer.
  const std::int64_t limit = VerifyWrittenSize() + kLargestBlock;
  const Clock::time_point start = Clock::now();
  while (done.bytes_read < limit) {
    const ReadResult got = api_.Read(handle, buffer_.data(), kLargestBlock);
    if (got.count < 0) {
      done.ok = false;
      done.error_code = got.error_code;
      break;
    }
    if (got.count == 0) break;
    checker.Take(buffer_.data(), static_cast<std::size_t>(got.count));
    done.bytes_read += got.count;
  }
  done.elapsed = Since(start);
  return done;
}

void RunVerifyTest(std::u16string_view path_text, FileApi& api,
                   VerifyListener& listener) {
  VerifyRun(api, listener, NewRunId()).Run(path_text);
}

}  // namespace netwrite
