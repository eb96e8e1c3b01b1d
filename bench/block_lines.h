// The log's lines for one block of a limit test, as the runs' renderer forms
// them: the benchmarks feed real lines without running a test.
#ifndef BENCH_BLOCK_LINES_H_
#define BENCH_BLOCK_LINES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "netwrite/log_lines.h"
#include "netwrite/log_sink.h"
#include "netwrite/run_events.h"
#include "netwrite/system/file_api.h"

namespace bench {

struct RenderedLine {
  std::u16string text;
  bool indented;
  bool error;
};

// The announcement, then the outcome: written in full, or failed with
// count -1 and error_code (with its error line).
inline std::vector<RenderedLine> BlockLines(netwrite::FileApi& api,
                                            std::int32_t n, bool written,
                                            std::int32_t error_code = 0) {
  struct Keeper : netwrite::LogSink {
    void AddLog(const std::u16string& text, bool indented,
                bool error) override {
      lines.push_back({text, indented, error});
    }
    std::vector<RenderedLine> lines;
  } keeper;
  netwrite::LogRenderer renderer(keeper, api);
  renderer.OnEvent(netwrite::BlockStart{n});
  netwrite::BlockEnd end;
  end.size = n;
  end.count = written ? n : -1;
  end.error_code = error_code;
  renderer.OnEvent(end);
  return keeper.lines;
}

}  // namespace bench

#endif  // BENCH_BLOCK_LINES_H_
