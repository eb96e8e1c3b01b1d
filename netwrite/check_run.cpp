#include "netwrite/check_run.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "netwrite/read_back.h"
#include "netwrite/stamp_run.h"

namespace netwrite {
namespace {

SystemTime FromMilliseconds(std::int64_t ms) {
  return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
      std::chrono::milliseconds(ms)));
}

// A run's start, as its units tell it.
std::optional<SystemTime> WrittenAt(
    const std::optional<RunClaims::Claim>& claim) {
  if (!claim) return std::nullopt;
  return FromMilliseconds(claim->started_ms);
}

}  // namespace

// A read that ends inside a unit leaves the rest of it to the next read;
// bytes beyond what a stamp writes are only counted, as verify counts them.
void CheckRun::Taker::Take(const std::byte* data, std::size_t n) {
  const std::int64_t wanted =
      std::max<std::int64_t>(0, VerifyWrittenSize() - taken_ -
                                    static_cast<std::int64_t>(pending_size_));
  const auto used = static_cast<std::size_t>(std::min<std::int64_t>(wanted, n));
  file_.extra_read += static_cast<std::int64_t>(n - used);
  std::size_t at = 0;
  if (pending_size_ > 0) {
    at = std::min(kUnitSize - pending_size_, used);
    std::memcpy(pending_ + pending_size_, data, at);
    pending_size_ += at;
    if (pending_size_ < kUnitSize) return;
    TakeUnits(pending_, kUnitSize);
    pending_size_ = 0;
  }
  const std::size_t whole = (used - at) / kUnitSize * kUnitSize;
  TakeUnits(data + at, whole);
  at += whole;
  std::memcpy(pending_, data + at, used - at);
  pending_size_ = used - at;
}

void CheckRun::Taker::End() {
  if (pending_size_ > 0) TakeUnits(pending_, pending_size_);
  pending_size_ = 0;
}

void CheckRun::Taker::TakeUnits(const std::byte* data, std::size_t n) {
  crew_.Take(file_.census, data, n, taken_);
  taken_ += static_cast<std::int64_t>(n);
}

CheckRun::CheckRun(FileApi& api, RunListener& listener,
                   std::optional<std::uint64_t> run_id)
    : api_(api), listener_(listener), run_id_(run_id) {}

void CheckRun::Run(std::u16string_view path_text) {
  buffer_ = api_.AllocateAlignedBlock(
      static_cast<std::size_t>(LargestWriteBlock()), kDirectIoAlignment);
  crew_.emplace(CensusCrew::HelpersHere());
  listener_.OnEvent(RunStarted{TestKind::kCheck, run_id_.value_or(0),
                               SystemClockNow(), BlockBuffers::kAligned});
  const std::string network_path = NetworkPath(api_, path_text);
  for (int file_index = 0; file_index < kTestFileCount; ++file_index) {
    ReadFile(TestFileName(network_path, file_index), file_index);
  }
  const CheckedRun run = ChooseRun();
  listener_.OnEvent(run);
  for (int file_index = 0; file_index < kTestFileCount; ++file_index) {
    if (files_[file_index].read) Judge(file_index, run);
  }
  listener_.OnEvent(RunEnded{SystemClockNow()});
}

void CheckRun::ReadFile(const std::string& file_name, int file_index) {
  listener_.OnEvent(
      TurnStart{file_index, !IsUnbuffered(file_index), file_name});
  listener_.OnEvent(ReadBackStarted{});
  const auto start = std::chrono::steady_clock::now();
  const ReadBackResult opened = api_.OpenToCheck(file_name);
  const HeldHandle reader(api_, opened.handle);
  const bool missing =
      !IsUsable(opened.handle) && api_.IsFileMissing(opened.error_code);
  listener_.OnEvent(ReadBackOpened{opened, Since(start), missing});
  if (IsUsable(reader.handle())) ReadOpenFile(reader.handle(), file_index);
}

void CheckRun::ReadOpenFile(FileHandle handle, int file_index) {
  FileRead& file = files_[file_index];
  file.read = true;
  Taker taker(file, *crew_);
  file.done = ReadToEnd(
      api_, handle, buffer_, ReadBackLimit(),
      [&taker](const std::byte* data, std::size_t n) { taker.Take(data, n); });
  taker.End();
  listener_.OnEvent(file.done);
  file.size = SizeOf(api_, handle);
  file.claims = file.census.Claims();
  const std::optional<RunClaims::Claim> claim = file.claims.Leading();
  const std::int64_t bytes_read = file.done.bytes_read;
  listener_.OnEvent(FileFound{
      file_index, file.size.value_or(bytes_read),
      claim ? std::optional<std::uint64_t>(claim->run_id) : std::nullopt,
      WrittenAt(claim), claim ? claim->units : 0});
}

CheckedRun CheckRun::ChooseRun() const {
  RunClaims all;
  for (const FileRead& file : files_) all.Add(file.claims);
  if (run_id_) {
    const std::optional<RunClaims::Claim> claim = all.Of(*run_id_);
    return CheckedRun{run_id_, WrittenAt(claim), true,
                      claim ? claim->units : 0};
  }
  const std::optional<RunClaims::Claim> claim = all.Leading();
  if (!claim) return CheckedRun{};
  return CheckedRun{claim->run_id, WrittenAt(claim), false, claim->units};
}

void CheckRun::Judge(int file_index, const CheckedRun& run) {
  const FileRead& file = files_[file_index];
  const std::int64_t written_size = VerifyWrittenSize();
  const UnitStamp expected = FileStamp(
      run.run_id.value_or(0), run.written.value_or(SystemTime()), file_index);
  ReadBackChecker checker(expected, written_size, nullptr,
                          run.named ? OtherRuns::kStale : OtherRuns::kByStart);
  file.census.Replay(checker, expected);
  // Bytes beyond what was written, counted from the reads where the system
  // does not tell the size.
  if (file.extra_read > 0) checker.TakeFileSize(written_size + file.extra_read);
  listener_.OnEvent(FileJudging{file_index});
  listener_.OnEvent(Compare(checker, file.done, file.size, written_size));
}

void RunCheckTest(std::u16string_view path_text, FileApi& api,
                  RunListener& listener, std::optional<std::uint64_t> run_id) {
  CheckRun(api, listener, run_id).Run(path_text);
}

}  // namespace netwrite
