#include "netwrite/verify_run.h"

#include <algorithm>
#include <cstring>
#include <numeric>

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

// Closes a read-back handle on every way out. Its close reports nothing
// about the data, so its outcome is not asked for.
class ReadHandle {
 public:
  ReadHandle(FileApi& api, FileHandle handle) : api_(api), handle_(handle) {}
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  ~ReadHandle() { api_.Close(handle_); }

 private:
  FileApi& api_;
  FileHandle handle_;
};

bool Usable(FileHandle handle) {
  return handle != kInvalidHandle && handle != 0;
}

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
  OpenTestFile file(api_);
  const OpenResult created =
      api_.CreateTestFile(file_name, IsUnbuffered(file_index));
  file.Hold(created.handle);
  listener_.OnEvent(VerifyFileCreated{file_index, file_name, created,
                                      Usable(created.handle)});
  if (!file.held()) return;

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
  const ReadHandle guard(api_, opened.handle);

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
