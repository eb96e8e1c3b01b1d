#include "netwrite/write_run.h"

#include "netwrite/exception.h"

namespace netwrite {
namespace {

// Closes the size check's handle on every way out.
class SizeCheckHandle {
 public:
  SizeCheckHandle(FileApi& api, FileHandle handle)
      : api_(api), handle_(handle) {}
  SizeCheckHandle(const SizeCheckHandle&) = delete;
  SizeCheckHandle& operator=(const SizeCheckHandle&) = delete;
  ~SizeCheckHandle() { api_.Close(handle_); }

 private:
  FileApi& api_;
  FileHandle handle_;
};

// Opens the file read-only and exclusively and reads its size, throwing a
// netwrite::Exception that names the file's full path when either fails.
std::int64_t SharedFileSize(FileApi& api, const std::string& file_name) {
  const OpenResult opened = api.OpenExclusiveRead(file_name);
  if (opened.handle == kInvalidHandle || opened.handle == 0) {
    throw Exception(
        OpenFailureMessage(api.FullPathName(file_name),
                           SystemMessageText(api, opened.error_code)));
  }
  SizeCheckHandle guard(api, opened.handle);
  const SizeResult size = api.FileSize(opened.handle);
  if (!size.ok) {
    throw Exception("Cannot read the size of file \"" +
                    api.FullPathName(file_name) + "\". " +
                    SystemMessageText(api, size.error_code));
  }
  return size.size;
}

}  // namespace

void WriteRun::Run(std::u16string_view path_text) {
  const std::string network_path = NetworkPath(api_, path_text);
  for (int file_index = 0; file_index < kTestFileCount; ++file_index) {
    RunFile(network_path, file_index);
  }
}

void WriteRun::RunFile(const std::string& network_path, int file_index) {
  state_ = TestFileState();
  OpenTestFile file(api_);
  if (CreateTestFile(log_, api_, network_path, file_index, state_, file)) {
    for (const std::int32_t n : kWriteBlockSizes) WriteBlock(n);
    file.Close();
  }
  CheckFileSize(state_.file_name, state_.running_total);
}

void WriteRun::WriteBlock(std::int32_t n) {
  if (WriteTestBlock(log_, api_, n, state_)) state_.running_total += n;
}

void WriteRun::CheckFileSize(const std::string& file_name,
                             std::int32_t expected_size) {
  log_.Blank();
  log_.Fixed(u"Comparing file size", false);
  try {
    const std::int64_t actual = SharedFileSize(api_, file_name);
    if (actual == static_cast<std::int64_t>(expected_size)) {
      log_.Fixed(u"File size is consistent.", true);
    } else {
      log_.Composed("File size is inconsistent.  Expected: " +
                        std::to_string(expected_size) +
                        "  Actual: " + std::to_string(actual),
                    true, true);
    }
  } catch (const Exception& e) {
    log_.Composed(e.what(), true, true);
  }
}

void RunWriteTest(std::u16string_view path_text, LogSink& sink, FileApi& api) {
  WriteRun(sink, api).Run(path_text);
}

}  // namespace netwrite
