#include "netwrite/check_run.h"

#include <algorithm>
#include <chrono>

#include "netwrite/read_back.h"
#include "netwrite/stamp_run.h"

namespace netwrite {
namespace {

SystemTime FromMilliseconds(std::int64_t ms) {
  return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
      std::chrono::milliseconds(ms)));
}

// The found or chosen run's start, as its units tell it.
std::optional<SystemTime> WrittenAt(
    const std::optional<RunCensus::Claim>& claim) {
  if (!claim) return std::nullopt;
  return FromMilliseconds(claim->started_ms);
}

}  // namespace

void RunCensus::Count(const std::byte* data, std::size_t n) {
  for (std::size_t at = 0; at + kUnitSize <= n; at += kUnitSize) {
    if (const std::optional<UnitStamp> stamp = ReadClaimedStamp(data + at)) {
      Add(Claim{stamp->run_id, stamp->started_ms, 1});
    }
  }
}

void RunCensus::Add(const RunCensus& other) {
  for (const Claim& claim : other.claims_) Add(claim);
}

void RunCensus::Add(const Claim& claim) {
  const auto same = std::find_if(claims_.begin(), claims_.end(),
                                 [&claim](const Claim& known) {
                                   return known.run_id == claim.run_id &&
                                          known.started_ms == claim.started_ms;
                                 });
  if (same == claims_.end()) {
    claims_.push_back(claim);
  } else {
    same->units += claim.units;
  }
}

std::optional<RunCensus::Claim> RunCensus::Leading() const {
  const auto leading = std::max_element(claims_.begin(), claims_.end(),
                                        [](const Claim& a, const Claim& b) {
                                          if (a.units != b.units)
                                            return a.units < b.units;
                                          if (a.started_ms != b.started_ms)
                                            return a.started_ms < b.started_ms;
                                          return a.run_id < b.run_id;
                                        });
  if (leading == claims_.end()) return std::nullopt;
  return *leading;
}

std::optional<RunCensus::Claim> RunCensus::Of(std::uint64_t run_id) const {
  std::optional<Claim> found;
  for (const Claim& claim : claims_) {
    if (claim.run_id != run_id) continue;
    if (!found || claim.units > found->units) found = claim;
  }
  return found;
}

CheckRun::CheckRun(FileApi& api, RunListener& listener,
                   std::optional<std::uint64_t> run_id)
    : api_(api), listener_(listener), run_id_(run_id) {}

void CheckRun::Run(std::u16string_view path_text) {
  buffer_ = api_.AllocateAlignedBlock(
      static_cast<std::size_t>(LargestWriteBlock()), kDirectIoAlignment);
  written_ = api_.AllocateAlignedBlock(
      static_cast<std::size_t>(VerifyWrittenSize()), kDirectIoAlignment);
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
  HeldHandle reader(api_, opened.handle);
  const bool missing =
      !IsUsable(opened.handle) && api_.IsFileMissing(opened.error_code);
  listener_.OnEvent(ReadBackOpened{opened, Since(start), missing});
  if (IsUsable(reader.handle())) ReadOpenFile(reader.handle(), file_index);
}

void CheckRun::ReadOpenFile(FileHandle handle, int file_index) {
  FileRead& file = files_[file_index];
  file.read = true;
  file.data.reserve(static_cast<std::size_t>(ReadBackLimit()));
  file.done = ReadToEnd(api_, handle, buffer_, ReadBackLimit(),
                        [&file](const std::byte* data, std::size_t n) {
                          file.data.insert(file.data.end(), data, data + n);
                        });
  listener_.OnEvent(file.done);
  file.size = SizeOf(api_, handle);
  file.census.Count(file.data.data(), file.data.size());
  const std::optional<RunCensus::Claim> claim = file.census.Leading();
  listener_.OnEvent(FileFound{
      file_index,
      file.size.value_or(static_cast<std::int64_t>(file.data.size())),
      claim ? std::optional<std::uint64_t>(claim->run_id) : std::nullopt,
      WrittenAt(claim), claim ? claim->units : 0});
}

CheckedRun CheckRun::ChooseRun() const {
  RunCensus all;
  for (const FileRead& file : files_) all.Add(file.census);
  if (run_id_) {
    const std::optional<RunCensus::Claim> claim = all.Of(*run_id_);
    return CheckedRun{run_id_, WrittenAt(claim), true,
                      claim ? claim->units : 0};
  }
  const std::optional<RunCensus::Claim> claim = all.Leading();
  if (!claim) return CheckedRun{};
  return CheckedRun{claim->run_id, WrittenAt(claim), false, claim->units};
}

void CheckRun::Judge(int file_index, const CheckedRun& run) {
  const FileRead& file = files_[file_index];
  const std::int64_t written_size = VerifyWrittenSize();
  const UnitStamp stamp =
      run.run_id ? FileStamp(*run.run_id, run.written.value_or(SystemTime()),
                             file_index)
                 : UnitStamp{0, static_cast<std::uint32_t>(file_index), 0, 0};
  StampUnits(stamp, written_.data(), written_.size());
  ReadBackChecker checker(stamp, written_size, written_.data(),
                          run.named ? OtherRuns::kStale : OtherRuns::kByStart);
  checker.Take(file.data.data(), file.data.size());
  listener_.OnEvent(FileJudging{file_index});
  listener_.OnEvent(Compare(checker, file.done, file.size, written_size));
}

void RunCheckTest(std::u16string_view path_text, FileApi& api,
                  RunListener& listener, std::optional<std::uint64_t> run_id) {
  CheckRun(api, listener, run_id).Run(path_text);
}

}  // namespace netwrite
