#include "netwrite/run_steps.h"

#include <exception>
#include <memory>
#include <optional>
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
  end.buffer_address = reinterpret_cast<std::uintptr_t>(buffer);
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
    case TestKind::kStamp:
      return "stamp";
    case TestKind::kCheck:
      return "check";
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
                        std::int64_t offset, std::uint32_t buffer_alignment) {
  listener.OnEvent(BlockStart{n, offset});
  BlockEnd end = TimedWrite(api, handle, buffer, n, offset);
  end.buffer_alignment = buffer_alignment;
  listener.OnEvent(end);
  return end.written();
}

std::uint32_t TestBlockAlignment(FileApi& api, FileHandle handle,
                                 BlockBuffers buffers) {
  if (buffers == BlockBuffers::kHeap) return 0;
  const std::optional<std::uint32_t> asked =
      api.DirectIoMemoryAlignment(handle);
  // An allocation can only be aligned to a power of two.
  if (!asked || *asked == 0 || (*asked & (*asked - 1)) != 0) {
    return static_cast<std::uint32_t>(kDirectIoAlignment);
  }
  return *asked;
}

bool WriteTestBlock(RunListener& listener, FileApi& api, FileHandle handle,
                    std::int32_t n, std::uint32_t alignment) {
  if (alignment == 0) {
    const std::unique_ptr<std::byte[]> buffer = api.AllocateBlock(n);
    return WriteReportedBlock(listener, api, handle, buffer.get(), n);
  }
  const AlignedBlock buffer =
      api.AllocateAlignedBlock(static_cast<std::size_t>(n), alignment);
  return WriteReportedBlock(listener, api, handle, buffer.data(), n, 0,
                            alignment);
}

}  // namespace netwrite
