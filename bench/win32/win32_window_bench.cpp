// win32_window_bench: the Windows window's log under load, in the real
// window (TfrmMain on user32 and the rich edit), shown, under Wine or on
// Windows.
//   win32_window_bench lines [RUNS]    a limit test's 8198 lines through the
//                                      window on an in-memory file layer:
//                                      the cost per appended line
//   win32_window_bench limit FOLDER [RUNS]   a real limit test in FOLDER
//   win32_window_bench write FOLDER [RUNS]   a real write test in FOLDER
// Clicks the button's handler directly, as a click does, and prints per run
// the handler's wall time, the log's lines and characters, and the time per
// line. Each run starts with an empty log in a new window.
#include <richedit.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>  // before the fake, which uses it
#include <string>
#include <vector>

#include "gui/win32/uMain.h"
#include "netwrite/system/file_api.h"
#include "netwrite/limit_run.h"
#include "tests/netwrite/fake_file_api.h"

namespace {

// The in-memory layer, with block buffers that are neither zero-filled nor
// kept: what is left is the window's own cost.
class QuickFiles : public netwrite_test::FakeFileApi {
 public:
  QuickFiles() { check_buffers = false; }
  std::unique_ptr<std::byte[]> AllocateBlock(std::int32_t n) override {
    return std::unique_ptr<std::byte[]>(new std::byte[n]);
  }
};

// Takes the lines and drops them: the limit test's own cost.
class DroppingSink : public netwrite::LogSink {
 public:
  void AddLog(const std::u16string&, bool, bool) override {}
};

double SecondsWithoutWindow() {
  QuickFiles files;
  DroppingSink sink;
  const auto start = std::chrono::steady_clock::now();
  netwrite::RunLimitTest(u"C:\\bench", sink, files);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Lets the window paint and settle, as between two clicks.
void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

int LineCount(HWND log) {
  return static_cast<int>(::SendMessageW(log, EM_GETLINECOUNT, 0, 0));
}

struct Result {
  double seconds;
  int lines;
  int characters;
};

Result RunOnce(const std::string& test, const std::string& folder) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  std::unique_ptr<TfrmMain> form =
      test == "lines"
          ? std::make_unique<TfrmMain>(instance, std::make_unique<QuickFiles>())
          : std::make_unique<TfrmMain>(instance);
  // The controls are numbered from 100 in the stored layout's order.
  const HWND path = ::GetDlgItem(form->Handle(), 103);
  const HWND log = ::GetDlgItem(form->Handle(), 105);
  ::SetWindowTextA(path, folder.c_str());
  form->Show(SW_SHOWNORMAL);
  Pump();

  const auto start = std::chrono::steady_clock::now();
  if (test == "write") {
    form->TntButton1Click(nullptr);
  } else {
    form->TntButton3Click(nullptr);
  }
  const auto end = std::chrono::steady_clock::now();
  Pump();
  GETTEXTLENGTHEX query{GTL_NUMCHARS, 1200};
  const int characters = static_cast<int>(::SendMessageW(
      log, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
  return {std::chrono::duration<double>(end - start).count(),
          LineCount(log) - 1, characters};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string test = argc > 1 ? argv[1] : "";
  const bool needs_folder = test == "limit" || test == "write";
  if ((test != "lines" && !needs_folder) || (needs_folder && argc < 3)) {
    std::fprintf(stderr,
                 "usage: win32_window_bench lines [RUNS] | "
                 "limit|write FOLDER [RUNS]\n");
    return 2;
  }
  const std::string folder = needs_folder ? argv[2] : "C:\\bench";
  const int runs_arg = needs_folder ? 3 : 2;
  const int runs = argc > runs_arg ? std::atoi(argv[runs_arg]) : 5;
  std::vector<double> per_line_ms;
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    const Result result = RunOnce(test, folder);
    seconds.push_back(result.seconds);
    per_line_ms.push_back(result.seconds * 1000 / result.lines);
    std::printf("%s run %d: %.3f s, %d lines, %d characters, %.3f ms/line\n",
                test.c_str(), run + 1, result.seconds, result.lines,
                result.characters, per_line_ms.back());
  }
  std::sort(seconds.begin(), seconds.end());
  std::sort(per_line_ms.begin(), per_line_ms.end());
  std::printf("%s median: %.3f s, %.3f ms/line\n", test.c_str(),
              seconds[seconds.size() / 2], per_line_ms[per_line_ms.size() / 2]);
  if (test == "lines") {
    // What the same run costs with no window, to be taken off.
    std::vector<double> bare;
    for (int run = 0; run < runs; ++run) bare.push_back(SecondsWithoutWindow());
    std::sort(bare.begin(), bare.end());
    const double bare_median = bare[bare.size() / 2];
    std::printf(
        "lines without the window: %.3f s; the window's own: %.3f "
        "ms/line\n",
        bare_median, (seconds[seconds.size() / 2] - bare_median) * 1000 / 8198);
  }
  return 0;
}
