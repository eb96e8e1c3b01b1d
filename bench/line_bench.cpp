// line_bench: what one log line costs zelnettest's logging thread, in
// nanoseconds: forming it in each form and handing it to the batched
// output (a pipe that another thread drains, as a terminal or tee would),
// and, for comparison, widening a composed line's 8-bit text with the
// system file layer, as the tests do before they log it.
//   line_bench [LINES]   (default 1000000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/block_lines.h"
#include "cli/live_output.h"
#include "cli/printer.h"
#include "netwrite/system/file_api.h"

namespace {

using Clock = std::chrono::steady_clock;

// A limit test's two lines per block, alternating, as the log forms them.
struct TwoLines {
  std::u16string announce;
  std::u16string done;
};

TwoLines BlockOfHalfAMebibyte() {
  const auto api = netwrite::MakeSystemFileApi();
  const std::vector<bench::RenderedLine> lines =
      bench::BlockLines(*api, 524288, /*written=*/true);
  return {lines.at(0).text, lines.at(1).text};
}

const TwoLines kBlock = BlockOfHalfAMebibyte();
const std::u16string& kAnnounce = kBlock.announce;
const std::u16string& kDone = kBlock.done;

double NanosecondsPerLine(Clock::duration elapsed, long lines) {
  return std::chrono::duration<double, std::nano>(elapsed).count() /
         static_cast<double>(lines);
}

// Forming alone: the output only counts the bytes.
double FormOnly(cli::OutputForm form, long lines) {
  struct Counter : cli::LineOutput {
    void Put(std::string_view text) override { bytes += text.size(); }
    std::size_t bytes = 0;
  } counter;
  cli::LinePrinter printer(counter, form);
  const auto start = Clock::now();
  for (long i = 0; i < lines; ++i) {
    printer.AddLog(i % 2 ? kDone : kAnnounce, true, false);
  }
  const auto elapsed = Clock::now() - start;
  if (counter.bytes == 0) std::puts("");  // keeps the loop
  return NanosecondsPerLine(elapsed, lines);
}

double FormAndPut(cli::OutputForm form, long lines) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(1);
  std::thread drain([read_end = fds[0]] {
    char buffer[65536];
    while (::read(read_end, buffer, sizeof buffer) > 0) {
    }
  });
  Clock::duration elapsed;
  {
    cli::LiveOutput out(fds[1]);
    cli::LinePrinter printer(out, form);
    const auto start = Clock::now();
    for (long i = 0; i < lines; ++i) {
      printer.AddLog(i % 2 ? kDone : kAnnounce, true, false);
    }
    elapsed = Clock::now() - start;
    out.Finish();
  }
  ::close(fds[1]);
  drain.join();
  ::close(fds[0]);
  return NanosecondsPerLine(elapsed, lines);
}

double Widening(long lines) {
  netwrite::UseUserCharacterSet();
  const auto api = netwrite::MakeSystemFileApi();
  const std::string composed = api->Narrow(kAnnounce);
  std::size_t total = 0;
  const auto start = Clock::now();
  for (long i = 0; i < lines; ++i) total += api->Widen(composed).size();
  const auto elapsed = Clock::now() - start;
  if (total == 0) std::puts("");  // keeps the loop
  return NanosecondsPerLine(elapsed, lines);
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::printf("form_plain_ns %.1f form_json_ns %.1f\n",
              FormOnly(cli::OutputForm::kPlain, lines),
              FormOnly(cli::OutputForm::kJsonLines, lines));
  std::printf("plain_ns_per_line %.1f\n",
              FormAndPut(cli::OutputForm::kPlain, lines));
  std::printf("colour_ns_per_line %.1f\n",
              FormAndPut(cli::OutputForm::kColour, lines));
  std::printf("json_ns_per_line %.1f\n",
              FormAndPut(cli::OutputForm::kJsonLines, lines));
  std::printf("widen_ns_per_line %.1f\n", Widening(lines));
  return 0;
}
