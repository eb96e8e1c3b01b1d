#include "netwrite/run_steps.h"

#include <exception>

namespace netwrite {
namespace {

constexpr std::u16string_view kCreationLines[kTestFileCount] = {
    u"Creating buffered test file on network drive",
    u"Creating non-buffered test file on network drive",
};

// The handle's 32 bits read as an unsigned number: INVALID_HANDLE_VALUE
// prints as 4294967295 whatever the width of the handle type.
std::string HandleNumber(FileHandle handle) {
  return std::to_string(
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(handle)));
}

// The count of a write that raised instead of returning.
constexpr std::int32_t kFailedWriteCount = -1;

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
  if (handle != kInvalidHandle && handle != 0) handle_ = handle;
}

StepResult OpenTestFile::Close() {
  if (handle_ == kInvalidHandle) return {true, 0};
  const FileHandle handle = handle_;
  handle_ = kInvalidHandle;
  return api_.Close(handle);
}

bool CreateTestFile(RunLog& log, FileApi& api, const std::string& network_path,
                    int file_index, TestFileState& state, OpenTestFile& file) {
  log.Blank();
  state.file_name = TestFileName(network_path, file_index);
  state.running_total = 0;

  const OpenResult created =
      api.CreateTestFile(state.file_name, IsUnbuffered(file_index));
  file.Hold(created.handle);
  state.handle = created.handle;
  state.error_code = created.error_code;
  return LogCreation(log, file_index, created);
}

bool LogCreation(RunLog& log, int file_index, const OpenResult& created) {
  log.Fixed(kCreationLines[file_index], false);
  if (created.handle == kInvalidHandle) {
    log.Composed(
        "Invalid file handle returned: " + HandleNumber(created.handle), true,
        true);
    log.Error(created.error_code);
    return false;
  }
  if (created.handle == 0) {
    log.Fixed(u"Invalid file handle returned: 0", true, true);
    log.Error(created.error_code);
    return false;
  }
  log.Fixed(u"File created.", true);
  return true;
}

bool WriteTestBlock(RunLog& log, FileApi& api, std::int32_t n,
                    TestFileState& state) {
  const std::unique_ptr<std::byte[]> buffer = api.AllocateBlock(n);
  log.Composed("Writing block (" + std::to_string(n) + ")", true);

  try {
    const WriteResult written = api.Write(state.handle, buffer.get(), n);
    state.written_count = written.count;
    state.error_code = written.error_code;
  } catch (const std::exception&) {
    // Read once: logging must not be able to change the code that the
    // failure line below repeats.
    state.error_code = api.LastError();
    log.Error(state.error_code);
    state.written_count = kFailedWriteCount;
  }

  if (state.written_count == n) {
    log.Fixed(u"Block written.", true);
    return true;
  }
  log.Composed("Block write failed.  BytesWritten: " +
                   std::to_string(state.written_count),
               true, true);
  log.Error(state.error_code);
  return false;
}

}  // namespace netwrite
