#include "netwrite/verify_run.h"

#include "netwrite/read_back.h"
#include "netwrite/run_steps.h"

namespace netwrite {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

VerifyRun::VerifyRun(FileApi& api, RunListener& listener, std::uint64_t run_id,
                     SystemTime started, std::chrono::milliseconds settle)
    : api_(api),
      listener_(listener),
      run_id_(run_id),
      started_(started),
      settle_(settle),
      writer_(api, listener, run_id, started) {}

void VerifyRun::Run(std::u16string_view path_text) {
  writer_.Allocate();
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
  if (!writer_.CreateAndWrite(file_name, file_index, file,
                              FileHold::kUntilReadBack)) {
    return;
  }
  HeldHandle reader(api_);
  const ReadBackOpened opened = settle_ > std::chrono::milliseconds(0)
                                    ? SettleAndOpen(file_name, file, reader)
                                    : OpenToReadBack(file_name, file, reader);
  listener_.OnEvent(ReadBackStarted{});
  listener_.OnEvent(opened);
  if (IsUsable(reader.handle())) ReadBack(reader.handle(), file_index);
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
  ReadBackChecker checker(FileStamp(run_id_, started_, file_index),
                          written_size, writer_.written());
  const ReadBackDone done =
      ReadToEnd(api_, handle, writer_.buffer(), ReadBackLimit(),
                [&checker](const std::byte* data, std::size_t n) {
                  checker.Take(data, n);
                });
  listener_.OnEvent(done);
  listener_.OnEvent(Compare(checker, done, SizeOf(api_, handle), written_size));
}

void RunVerifyTest(std::u16string_view path_text, FileApi& api,
                   RunListener& listener, std::chrono::milliseconds settle) {
  VerifyRun(api, listener, NewRunId(), SystemClockNow(), settle).Run(path_text);
}

}  // namespace netwrite
