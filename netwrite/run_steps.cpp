#include "netwrite/run_steps.h"

#include <chrono>
#include <exception>

namespace netwrite {
namespace {

using Clock = std::chrono::steady_clock;

// The count of a write that raised instead of returning.
constexpr std::int32_t kFailedWriteCount = -1;

bool Usable(FileHandle handle) {
  return handle != kInvalidHandle && handle != 0;
}

// The write call and nothing else between the two clock reads (tens of
// nanoseconds each), so the figure is the system's time for the write. A
// clock read leaves the thread's last error code alone, so a write that
// raises still leaves its own for LastError.
BlockEnd TimedWrite(FileApi& api, FileHandle handle, const std::byte* buffer,
                    std::int32_t n) {
  BlockEnd end;
  end.size = n;
  const Clock::time_point start = Clock::now();
  try {
    const WriteResult written = api.Write(handle, buffer, n);
    end.elapsed = Clock::now() - start;
    end.count = written.count;
    end.error_code = written.error_code;
  } catch (const std::exception&) {
    end.elapsed = Clock::now() - start;
    end.error_code = api.LastError();
    end.count = kFailedWriteCount;
    end.raised = true;
  }
  return end;
}

}  // namespace

std::string NetworkPath(FileApi& api, std::u16string_view path_text) {
  std::string path = api.Narrow(path_text);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

std::string TestFileName(const std::string& network_path, int file_index) {
  return network_path + "zeltest" + std::to_string(file_index) + ".txt";
}

void OpenTestFile::Hold(FileHandle handle) {
  if (Usable(handle)) handle_ = handle;
}

bool OpenTestFile::Release() {
  if (handle_ == kInvalidHandle) return false;
  api_.Close(handle_);
  handle_ = kInvalidHandle;
  return true;
}

void OpenTestFile::Close(RunObserver& observer) {
  if (Release()) observer.OnFileClose(FileClose{});
}

bool CreateTestFile(RunObserver& observer, FileApi& api,
                    const std::string& network_path, int file_index,
                    TestFileState& state, OpenTestFile& file) {
  state.file_name = TestFileName(network_path, file_index);
  state.running_total = 0;
  observer.OnTurnStart(
      TurnStart{file_index, !IsUnbuffered(file_index), state.file_name});

  const OpenResult created =
      api.CreateTestFile(state.file_name, IsUnbuffered(file_index));
  file.Hold(created.handle);
  state.handle = created.handle;
  const bool usable = Usable(created.handle);
  observer.OnCreation(
      Creation{file_index, created.handle, usable, created.error_code});
  return usable;
}

bool WriteTestBlock(RunObserver& observer, FileApi& api, std::int32_t n,
                    TestFileState& state) {
  const std::unique_ptr<std::byte[]> buffer = api.AllocateBlock(n);
  observer.OnBlockStart(BlockStart{n});
  const BlockEnd end = TimedWrite(api, state.handle, buffer.get(), n);
  observer.OnBlockEnd(end);
  return end.written();
}

}  // namespace netwrite
