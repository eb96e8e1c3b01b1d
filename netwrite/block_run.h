// What the write and limit tests share around their blocks: where a run
// reports to (the caller's listener, or a log renderer of its own on a
// sink), the file layer it writes through, the kind of buffers its blocks
// come from, and the run's frame of start, each test file's turn and end.
#ifndef NETWRITE_BLOCK_RUN_H_
#define NETWRITE_BLOCK_RUN_H_

#include <memory>
#include <string>
#include <string_view>

#include "netwrite/log_lines.h"
#include "netwrite/log_sink.h"
#include "netwrite/run_events.h"
#include "netwrite/run_steps.h"
#include "netwrite/system/file_api.h"

namespace netwrite {

class BlockRun {
 public:
  // Reports every step to the listener; writes from buffers of the kind
  // given.
  BlockRun(RunListener& listener, FileApi& api,
           BlockBuffers buffers = BlockBuffers::kHeap)
      : api_(api), listener_(listener), buffers_(buffers) {}
  // Logs every step on the sink as the log's lines.
  BlockRun(LogSink& sink, FileApi& api)
      : api_(api),
        renderer_(std::make_unique<LogRenderer>(sink, api)),
        listener_(*renderer_) {}

 protected:
  // Reports the run's start, then gives each test file its turn,
  // `run_file(network_path, file_index)`, then reports the run's end.
  template <typename RunFile>
  void RunEachTestFile(TestKind test, std::u16string_view path_text,
                       RunFile run_file) {
    listener_.OnEvent(RunStarted{test, 0, SystemClockNow(), buffers_});
    const std::string network_path = NetworkPath(api_, path_text);
    for (int file_index = 0; file_index < kTestFileCount; ++file_index) {
      run_file(network_path, file_index);
    }
    listener_.OnEvent(RunEnded{SystemClockNow()});
  }

  // Protected rather than behind accessors: the runs' steps read them on
  // nearly every line.
  FileApi& api_;
  std::unique_ptr<LogRenderer> renderer_;  // only when built on a sink
  RunListener& listener_;
  BlockBuffers buffers_ = BlockBuffers::kHeap;
};

}  // namespace netwrite

#endif  // NETWRITE_BLOCK_RUN_H_
