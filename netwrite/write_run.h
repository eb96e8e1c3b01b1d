// The write test: five blocks of growing size appended to each test file,
// then the size the folder reports compared with the bytes written in full.
#ifndef NETWRITE_WRITE_RUN_H_
#define NETWRITE_WRITE_RUN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "netwrite/block_run.h"
#include "netwrite/log_sink.h"
#include "netwrite/run_steps.h"
#include "netwrite/system/file_api.h"

namespace netwrite {

inline constexpr std::array<std::int32_t, 5> kWriteBlockSizes = {
    1024, 1048576, 2097152, 3145728, 4194304};

// The state of one test file's turn, shared by a run and its block step.
struct TestFileState {
  std::string file_name;
  FileHandle handle = kInvalidHandle;
  std::int32_t running_total = 0;
  std::uint32_t buffer_alignment = 0;  // 0: heap buffers
};

class WriteRun : public BlockRun {
 public:
  using BlockRun::BlockRun;

  // The whole run for the folder typed into the path field. Every failure
  // of a file operation is logged and the run goes on; an exception that
  // the test does not catch (no memory for a block, a log that cannot take
  // a line) ends the run and propagates, after the open file is closed.
  void Run(std::u16string_view path_text);

  // Writes one block at the end of the current file; adds it to the running
  // total when it was written in full.
  void WriteBlock(std::int32_t n);

  // Reports the size check's start, then whether the size of the file on
  // the share equals expected_size. A file that cannot be opened
  // exclusively, or whose size cannot be read, is an outcome of the check
  // (a red line in the log), not an exception.
  void CheckFileSize(const std::string& file_name, std::int32_t expected_size);

 private:
  void RunFile(const std::string& network_path, int file_index);

  TestFileState state_;
};

// RunWriteTest: a WriteRun run on the given sink and file layer.
void RunWriteTest(std::u16string_view path_text, LogSink& sink, FileApi& api);

}  // namespace netwrite

#endif  // NETWRITE_WRITE_RUN_H_
