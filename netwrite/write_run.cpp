#include "netwrite/write_run.h"

#include "netwrite/exception.h"

namespace netwrite {
namespace {

// Opens the file read-only and exclusively and reads its size. A failure of
// either is an outcome of the check, with its code; a netwrite::Exception
// from the file layer is one too, with its text.
SizeCheck MeasureSize(FileApi& api, const std::string& file_name,
                      std::int64_t expected) {
  SizeCheck check;
  check.expected = expected;
  try {
    const OpenResult opened = api.OpenExclusiveRead(file_name);
    if (!IsUsable(opened.handle)) {
      check.outcome = SizeCheck::Outcome::kOpenFailed;
      check.error_code = opened.error_code;
      check.full_path = api.FullPathName(file_name);
      check.file_missing = api.IsFileMissing(opened.error_code);
      return check;
    }
    // Nothing was written through this handle, so its close has nothing to
    // lose: its outcome is left alone.
    const HeldHandle guard(api, opened.handle);
    const SizeResult size = api.FileSize(opened.handle);
    if (!size.ok) {
      check.outcome = SizeCheck::Outcome::kSizeUnreadable;
      check.error_code = size.error_code;
      check.full_path = api.FullPathName(file_name);
      return check;
    }
    check.actual = size.size;
  } catch (const Exception& e) {
    check.outcome = SizeCheck::Outcome::kOtherFailure;
    check.message = e.what();
  }
  return check;
}

}  // namespace

void WriteRun::Run(std::u16string_view path_text) {
  RunEachTestFile(TestKind::kWrite, path_text,
                  [this](const std::string& network_path, int file_index) {
                    RunFile(network_path, file_index);
                  });
}

void WriteRun::RunFile(const std::string& network_path, int file_index) {
  state_ = TestFileState();
  state_.file_name = TestFileName(network_path, file_index);
  HeldHandle file(api_);
  if (CreateTestFile(listener_, api_, state_.file_name, file_index, file)) {
    state_.handle = file.handle();
    state_.buffer_alignment = TestBlockAlignment(api_, file.handle(), buffers_);
    for (const std::int32_t n : kWriteBlockSizes) WriteBlock(n);
    file.Close(listener_);
  }
  CheckFileSize(state_.file_name, state_.running_total);
}

void WriteRun::WriteBlock(std::int32_t n) {
  if (WriteTestBlock(listener_, api_, state_.handle, n,
                     state_.buffer_alignment)) {
    state_.running_total += n;
  }
}

void WriteRun::CheckFileSize(const std::string& file_name,
                             std::int32_t expected_size) {
  listener_.OnEvent(SizeCheckStart{file_name, expected_size});
  listener_.OnEvent(MeasureSize(api_, file_name, expected_size));
}

void RunWriteTest(std::u16string_view path_text, LogSink& sink, FileApi& api) {
  WriteRun(sink, api).Run(path_text);
}

}  // namespace netwrite
