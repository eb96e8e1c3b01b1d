#include "netwrite/stamp_run.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "netwrite/write_run.h"

namespace netwrite {

std::int64_t VerifyWrittenSize() {
  return std::accumulate(kWriteBlockSizes.begin(), kWriteBlockSizes.end(),
                         std::int64_t{0});
}

std::int32_t LargestWriteBlock() {
  return *std::max_element(kWriteBlockSizes.begin(), kWriteBlockSizes.end());
}

std::int64_t StampMilliseconds(SystemTime time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             time.time_since_epoch())
      .count();
}

UnitStamp FileStamp(std::uint64_t run_id, SystemTime started, int file_index) {
  return UnitStamp{run_id, static_cast<std::uint32_t>(file_index), 0,
                   StampMilliseconds(started)};
}

StampedFileWriter::StampedFileWriter(FileApi& api, RunListener& listener,
                                     std::uint64_t run_id, SystemTime started)
    : api_(api), listener_(listener), run_id_(run_id), started_(started) {}

void StampedFileWriter::Allocate() {
  buffer_ = api_.AllocateAlignedBlock(
      static_cast<std::size_t>(LargestWriteBlock()), kDirectIoAlignment);
  written_ = api_.AllocateAlignedBlock(
      static_cast<std::size_t>(VerifyWrittenSize()), kDirectIoAlignment);
}

bool StampedFileWriter::CreateAndWrite(const std::string& file_name,
                                       int file_index, HeldHandle& file,
                                       FileHold hold) {
  if (!CreateTestFile(listener_, api_, file_name, file_index, file, hold)) {
    return false;
  }
  WriteBlocks(file.handle(), file_index);
  Flush(file.handle());
  return true;
}

void StampedFileWriter::WriteBlocks(FileHandle handle, int file_index) {
  StampUnits(FileStamp(run_id_, started_, file_index), written_.data(),
             written_.size());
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

void StampedFileWriter::Flush(FileHandle handle) {
  const auto start = std::chrono::steady_clock::now();
  const StepResult flushed = api_.Flush(handle);
  listener_.OnEvent(FileFlushed{flushed, Since(start)});
}

StampRun::StampRun(FileApi& api, RunListener& listener, std::uint64_t run_id,
                   SystemTime started)
    : api_(api),
      listener_(listener),
      run_id_(run_id),
      started_(started),
      writer_(api, listener, run_id, started) {}

void StampRun::Run(std::u16string_view path_text) {
  writer_.Allocate();
  listener_.OnEvent(
      RunStarted{TestKind::kStamp, run_id_, started_, BlockBuffers::kAligned});
  const std::string network_path = NetworkPath(api_, path_text);
  for (int file_index = 0; file_index < kTestFileCount; ++file_index) {
    HeldHandle file(api_);
    if (writer_.CreateAndWrite(TestFileName(network_path, file_index),
                               file_index, file, FileHold::kWhileOpen)) {
      file.Close(listener_);
    }
  }
  listener_.OnEvent(RunEnded{SystemClockNow()});
}

void RunStampTest(std::u16string_view path_text, FileApi& api,
                  RunListener& listener) {
  StampRun(api, listener, NewRunId(), SystemClockNow()).Run(path_text);
}

}  // namespace netwrite
