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

std::int64_t Milliseconds(SystemTime time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             time.time_since_epoch())
      .count();
}

}  // namespace

std::int64_t VerifyWrittenSize() {
  return std::accumulate(kWriteBlockSizes.begin(), kWriteBlockSizes.end(),
                         std::int64_t{0});
}

VerifyRun::VerifyRun(FileApi& api, RunListener& listener, std::uint64_t run_id,
                     SystemTime started, std::chrono::milliseconds settle)
    : api_(api),
      listener_(listener),
      run_id_(run_id),
      started_(started),
      settle_(settle) {}

void VerifyRun::Run(std::u16string_view path_text) {
  buffer_ = api_.AllocateAlignedBlock(kLargestBlock, kDirectIoAlignment);
  written_ = api_.AllocateAlignedBlock(
      static_cast<std::size_t>(VerifyWrittenSize()), kDirectIoAlignment);
  listener_.OnEvent(
      RunStarted{TestKind::kVerify, run_id_, started_, BlockBuffers::kAligned});
  const std::string network_path = NetworkPath(api_, path_text);
  for (int file_index = 0; file_index < kTestFileCount; ++file_index) {
    RunFile(network_path, file_index);
  }
  listener_.OnEvent(RunEnded{SystemClockNow()});
}

void VerifyRun::RunFile(const std::string& network_path, int file_index) {
  const std::string file_name = TestFileName(network_path, file_index);
  HeldHandle file(api_);
  if (!CreateTestFile(listener_, api_, file_name, file_index, file,
                      FileHold::kUntilReadBack)) {
    return;
  }
  WriteBlocks(file.handle(), file_index);
  Flush(file.handle());
  HeldHandle reader(api_);
  const ReadBackOpened opened =
      settle_ > std::chrono::milliseconds(0)
          ? SettleAndOpen(file_name, file, reader)
          : OpenToReadBack(file_name, file, reader);
  listener_.OnEvent(ReadBackStarted{});
  listener_.OnEvent(opened);
  if (IsUsable(reader.handle())) ReadBack(reader.handle(), file_index);
}

UnitStamp VerifyRun::FileStamp(int file_index) const {
  return UnitStamp{run_id_, static_cast<std::uint32_t>(file_index), 0,
                   Milliseconds(started_)};
}

void VerifyRun::WriteBlocks(FileHandle handle, int file_index) {
  StampUnits(FileStamp(file_index), written_.data(), written_.size());
  std::int64_t offset = 0;
  for (const std::int32_t n : kWriteBlockSizes) {
    // Each block goes out from the start of an aligned buffer, whatever its
    // offset in the file.
    std::memcpy(buffer_.data(), written_.data() + offset,
                static_cast<std::size_t>(n));
    // Later blocks would land at another offset than their stamps say;
    // the read-back shows what the folder kept of this one.
    if (!WriteReportedBlock(listener_, api_, handle, buffer_.data(), n, offset,
                            static_cast<std::uint32_t>(kDirectIoAlignment))) {
      return;
    }
    offset += n;
  }
}

void VerifyRun::Flush(FileHandle handle) {
  const Clock::time_point start = Clock::now();
  const StepResult flushed = api_.Flush(handle);
  listener_.OnEvent(FileFlushed{flushed, Since(start)});
}

// The read-back's handle is opened before the written file's handle is
// closed, so that the file stays held from its creation to the end of its
// read-back: a second run in the same folder meanwhile finds it busy,
// rather than emptying it and leaving its own units for this run to read.
// Where the system cannot open it a second time, it is opened after the
// close, unheld in between. The log tells the close first and then the
// read-back, as the file's steps.
ReadBackOpened VerifyRun::OpenToReadBack(const std::string& file_name,
                                         HeldHandle& writer,
                                         HeldHandle& reader) {
  const Clock::time_point start = Clock::now();
  const ReadBackResult opened =
      api_.OpenHeldReadBack(file_name, writer.handle());
  reader.Hold(opened.handle);
  const std::chrono::nanoseconds elapsed = Since(start);
  writer.Close(listener_);
  if (!IsUsable(opened.handle)) return OpenAfterClose(file_name, reader);
  return ReadBackOpened{opened, elapsed};
}

// A client that uploads at the file's last close (WebDAV) must see that
// close before the wait: the file is unheld from its close to its
// read-back.
ReadBackOpened VerifyRun::SettleAndOpen(const std::string& file_name,
                                        HeldHandle& writer,
                                        HeldHandle& reader) {
  writer.Close(listener_);
  listener_.OnEvent(Settling{settle_});
  api_.Wait(settle_);
  return OpenAfterClose(file_name, reader);
}

ReadBackOpened VerifyRun::OpenAfterClose(const std::string& file_name,
                                         HeldHandle& reader) {
  const Clock::time_point start = Clock::now();
  const ReadBackResult opened = api_.OpenReadBack(file_name);
  reader.Hold(opened.handle);
  const bool missing =
      !IsUsable(opened.handle) && api_.IsFileMissing(opened.error_code);
  return ReadBackOpened{opened, Since(start), missing};
}

void VerifyRun::ReadBack(FileHandle handle, int file_index) {
  const std::int64_t written_size = VerifyWrittenSize();
  ReadBackChecker checker(FileStamp(file_index), written_size, written_.data());
  const ReadBackDone done = ReadAll(handle, checker);
  listener_.OnEvent(done);
  // The bytes beyond what was written count from the file's size, also
  // those that were not read.
  if (const SizeResult size = api_.FileSize(handle); size.ok) {
    checker.TakeFileSize(size.size);
  }
  // After a failed read the rest of the file is unknown, not missing: only
  // what was read is judged.
  listener_.OnEvent(
      ReadBackCompared{written_size, done.ok ? checker.End() : checker.Stop()});
}

ReadBackDone VerifyRun::ReadAll(FileHandle handle, ReadBackChecker& checker) {
  ReadBackDone done;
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
                   RunListener& listener, std::chrono::milliseconds settle) {
  VerifyRun(api, listener, NewRunId(), SystemClockNow(), settle).Run(path_text);
}

}  // namespace netwrite
