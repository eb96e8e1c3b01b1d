#include "netwrite/run_steps.h"

#include <exception>
#include <memory>
#include <utility>

namespace netwrite {
namespace {

using Clock = std::chrono::steady_clock;

// The count of a write that raised instead of returning.
constexpr std::int32_t kFailedWriteCount = -1;

// The write call and nothing else between the two clock reads (tens of
// nanoseconds each), so the figure is the system's time for the write. A
// clock read leaves the thread's last error code alone, so a write that
// raises still leaves its own for LastError.
BlockEnd TimedWrite(FileApi& api, FileHandle handle, const std::byte* buffer,
                    std::int32_t n, std::int64_t offset) {
  BlockEnd end;
  end.size = n;
  end.offset = offset;
  const Clock::time_point start = Clock::now();
  try {
    const WriteResult written = api.Write(handle, buffer, n);
    end.elapsed = Since(start);
    end.count = written.count;
    end.error_code = written.error_code;
  } catch (const std::exception&) {
    end.elapsed = Since(start);
    end.error_code = api.LastError();
    end.count = kFailedWriteCount;
    end.raised = true;
  }
  return end;
}

}  // namespace

const char* TestName(TestKind test) {
  switch (test) {
    case TestKind::kWrite:
      return "write";
    case TestKind::kLimit:
      return "limit";
    case TestKind::kVerify:
      break;
  }
  return "verify";
}

std::string NetworkPath(FileApi& api, std::u16string_view path_text) {
  std::string path = api.Narrow(path_text);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

std::string TestFileName(const std::string& network_path, int file_index) {
  return network_path + "zeltest" + std::to_string(file_index) + ".txt";
}

bool TestFilesHeldElsewhere(FileApi& api, const std::string& network_path) {
  for (int index = 0; index < kTestFileCount; ++index) {
    const OpenResult probe =
        api.OpenExclusiveRead(TestFileName(network_path, index));
    if (IsUsable(probe.handle)) {
      api.Close(probe.handle);
    } else if (api.IsHeldElsewhere(probe.error_code)) {
      return true;
    }
  }
  return false;
}

std::chrono::nanoseconds Since(Clock::time_point start) {
  return Clock::now() - start;
}

void HeldHandle::Release() {
  const FileHandle handle = std::exchange(handle_, kInvalidHandle);
  if (handle != kInvalidHandle) api_.Close(handle);
}

void HeldHandle::Close(RunListener& listener) {
  const FileHandle handle = std::exchange(handle_, kInvalidHandle);
  if (handle == kInvalidHandle) return;
  const Clock::time_point start = Clock::now();
  const StepResult closed = api_.Close(handle);
  listener.OnEvent(FileClosed{closed, Since(start)});
}

bool CreateTestFile(RunListener& listener, FileApi& api,
                    const std::string& file_name, int file_index,
                    HeldHandle& file, FileHold hold) {
  listener.OnEvent(TurnStart{file_index, !IsUnbuffered(file_index), file_name});
  const bool unbuffered = IsUnbuffered(file_index);
  const OpenResult created = hold == FileHold::kUntilReadBack
                                 ? api.CreateHeldTestFile(file_name, unbuffered)
                                 : api.CreateTestFile(file_name, unbuffered);
  file.Hold(created.handle);
  const bool usable = IsUsable(created.handle);
  listener.OnEvent(
      Creation{file_index, created.handle, usable, created.error_code,
               !usable && api.IsHeldElsewhere(created.error_code)});
  return usable;
}

bool WriteReportedBlock(RunListener& listener, FileApi& api, FileHandle handle,
                        const std::byte* buffer, std::int32_t n,
                        std::int64_t offset) {
  listener.OnEvent(BlockStart{n, offset});
  const BlockEnd end = TimedWrite(api, handle, buffer, n, offset);
  listener.OnEvent(end);
  return end.written();
}

bool WriteTestBlock(RunListener& listener, FileApi& api, FileHandle handle,
                    std::int32_t n) {
  const std::unique_ptr<std::byte[]> buffer = api.AllocateBlock(n);
  return WriteReportedBlock(listener, api, handle, buffer.get(), n);
}

}  // namespace netwrite
