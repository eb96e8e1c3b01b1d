// The limit test: each test file rewritten from its start with ever larger
// blocks, 512 bytes more each time up to 1 MiB, until the first block fails.
#ifndef NETWRITE_LIMIT_RUN_H_
#define NETWRITE_LIMIT_RUN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "netwrite/block_run.h"
#include "netwrite/log_sink.h"
#include "netwrite/system/file_api.h"

namespace netwrite {

inline constexpr std::int32_t kLimitBlockUnit = 512;
inline constexpr std::int32_t kLimitBlockCount = 2048;  // up to 1 MiB

class LimitRun : public BlockRun {
 public:
  using BlockRun::BlockRun;

  // The whole run for the folder typed into the path field. A file's block
  // loop ends at its first failed block; everything else goes on. An
  // exception the test does not catch ends the run and propagates, after the
  // open file is closed.
  void Run(std::u16string_view path_text);

  // Writes one block of n bytes at the current position (the caller rewinds
  // first). True when the write returned exactly n.
  bool WriteLimitBlock(std::int32_t n);

 private:
  void RunFile(const std::string& network_path, int file_index);

  // The current test file's handle, and its buffers' alignment (0: heap).
  FileHandle handle_ = kInvalidHandle;
  std::uint32_t buffer_alignment_ = 0;
};

// The "Test limit" button's run on the given sink and file layer.
void RunLimitTest(std::u16string_view path_text, LogSink& sink, FileApi& api);

}  // namespace netwrite

#endif  // NETWRITE_LIMIT_RUN_H_
