#include "netwrite/limit_run.h"

namespace netwrite {

void LimitRun::Run(std::u16string_view path_text) {
  RunEachTestFile(TestKind::kLimit, path_text,
                  [this](const std::string& network_path, int file_index) {
                    RunFile(network_path, file_index);
                  });
}

void LimitRun::RunFile(const std::string& network_path, int file_index) {
  HeldHandle file(api_);
  if (!CreateTestFile(listener_, api_, TestFileName(network_path, file_index),
                      file_index, file)) {
    return;
  }
  handle_ = file.handle();
  buffer_alignment_ = TestBlockAlignment(api_, handle_, buffers_);
  for (std::int32_t block = 1; block <= kLimitBlockCount; ++block) {
    api_.Rewind(handle_);
    if (!WriteLimitBlock(block * kLimitBlockUnit)) break;
  }
  file.Close(listener_);
}

bool LimitRun::WriteLimitBlock(std::int32_t n) {
  return WriteTestBlock(listener_, api_, handle_, n, buffer_alignment_);
}

void RunLimitTest(std::u16string_view path_text, LogSink& sink, FileApi& api) {
  LimitRun(sink, api).Run(path_text);
}

}  // namespace netwrite
