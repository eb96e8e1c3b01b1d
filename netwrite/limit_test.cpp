#include "netwrite/limit_test.h"

namespace netwrite {

void LimitTest::Run(std::u16string_view path_text) {
  const std::string network_path = NetworkPath(api_, path_text);
  state_ = TestFileState();
  for (int file_index = 0; file_index < kTestFileCount; ++file_index) {
    RunFile(network_path, file_index);
  }
}

void LimitTest::RunFile(const std::string& network_path, int file_index) {
  if (!CreateTestFile(log_, api_, network_path, file_index, state_)) return;
  OpenTestFile file(api_, state_.handle);
  for (std::int32_t block = 1; block <= kLimitBlockCount; ++block) {
    api_.Rewind(state_.handle);
    if (!WriteLimitBlock(block * kLimitBlockUnit)) break;
  }
  file.Close();
}

bool LimitTest::WriteLimitBlock(std::int32_t n) {
  return WriteTestBlock(log_, api_, n, state_);
}

void RunLimitTest(std::u16string_view path_text, LogSink& sink, FileApi& api) {
  LimitTest(sink, api).Run(path_text);
}

}  // namespace netwrite
