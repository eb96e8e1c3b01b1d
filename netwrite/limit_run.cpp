#include "netwrite/limit_run.h"

namespace netwrite {

void LimitRun::Run(std::u16string_view path_text) {
  const std::string network_path = NetworkPath(api_, path_text);
  state_ = TestFileState();
  for (int file_index = 0; file_index < kTestFileCount; ++file_index) {
    RunFile(network_path, file_index);
  }
}

void LimitRun::RunFile(const std::string& network_path, int file_index) {
  OpenTestFile file(api_);
  if (!CreateTestFile(observer_, api_, network_path, file_index, state_,
                      file)) {
    return;
  }
  for (std::int32_t block = 1; block <= kLimitBlockCount; ++block) {
    api_.Rewind(state_.handle);
    if (!WriteLimitBlock(block * kLimitBlockUnit)) break;
  }
  file.Close(observer_);
}

bool LimitRun::WriteLimitBlock(std::int32_t n) {
  return WriteTestBlock(observer_, api_, n, state_);
}

void RunLimitTest(std::u16string_view path_text, LogSink& sink, FileApi& api) {
  LimitRun(sink, api).Run(path_text);
}

}  // namespace netwrite
