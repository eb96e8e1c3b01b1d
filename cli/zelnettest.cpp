// zelnettest: the write test and the limit test without a window.
//   zelnettest [--json] [--color=auto|always|never] [-q] [--plot FILE.svg]
//              write|limit FOLDER
// Every log line is printed the moment it is logged, and a summary line per
// test file follows the log. Exit status: 0 when no error line was logged,
// 1 when one was, 2 for a usage error, 3 when an exception that the tests
// do not catch ended the run.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/printer.h"
#include "cli/run_report.h"
#include "netwrite/file_api.h"
#include "netwrite/limit_run.h"
#include "netwrite/write_run.h"

namespace {

constexpr int kExitClean = 0;
constexpr int kExitErrorLogged = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUncaught = 3;

constexpr char kUsage[] =
    "Usage: zelnettest [OPTION]... write|limit FOLDER\n"
    "Test whether FOLDER (normally a network share) accepts file writes.\n"
    "\n"
    "  write   append five blocks (1 KiB to 4 MiB) to zeltest0.txt (cached)\n"
    "          and zeltest1.txt (uncached), then compare the file sizes\n"
    "  limit   rewrite both files with blocks of 512 bytes, 1024, ... up to\n"
    "          1 MiB, stopping at the first block that fails\n"
    "After the log, one summary line per test file tells what it took.\n"
    "\n"
    "  --color=WHEN  show error lines in red: auto (default; only on a\n"
    "                terminal, and not when NO_COLOR is set), always, never\n"
    "  --json        print one JSON object per log line (a block's outcome\n"
    "                with the write call's time, \"elapsed_us\"), then one\n"
    "                {\"summary\": ...} object per test file\n"
    "  --plot=FILE   write a chart of each write's time and throughput by\n"
    "                block size to FILE, an SVG picture (also --plot FILE)\n"
    "  -q, --quiet   print only the summary, one line per test file\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 no error line, 1 an error line was logged, 2 usage\n"
    "error, 3 the run was ended by an unexpected error.\n";

enum class Colour { kAuto, kAlways, kNever };
enum class Test { kWrite, kLimit };

struct Options {
  Colour colour = Colour::kAuto;
  bool json = false;
  Test test = Test::kWrite;
  std::string folder;
  bool quiet = false;
  std::string plot;
};

int UsageError(const std::string& message) {
  std::cerr << "zelnettest: " << message << "\n"
            << "Try 'zelnettest --help' for more information.\n";
  return kExitUsage;
}

std::optional<Colour> ParseColour(std::string_view when) {
  if (when == "auto") return Colour::kAuto;
  if (when == "always") return Colour::kAlways;
  if (when == "never") return Colour::kNever;
  return std::nullopt;
}

// Parses the arguments; returns an exit status when the program is done
// (help, version, usage error), std::nullopt when it should run a test.
std::optional<int> Parse(int argc, char** argv, Options& options) {
  std::vector<std::string> operands;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      operands.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help") {
      std::cout << kUsage;
      return kExitClean;
    } else if (arg == "--version") {
      std::cout << "zelnettest " << ZEL_VERSION << "\n";
      return kExitClean;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg.rfind("--plot=", 0) == 0 && arg.size() > 7) {
      options.plot = arg.substr(7);
    } else if (arg == "--plot") {
      if (++i == argc) return UsageError("--plot needs a FILE");
      options.plot = argv[i];
    } else if (arg.rfind("--color=", 0) == 0) {
      const std::optional<Colour> colour = ParseColour(arg.substr(8));
      if (!colour)
        return UsageError("invalid --color value '" +
                          std::string(arg.substr(8)) + "'");
      options.colour = *colour;
    } else {
      return UsageError("unknown option '" + std::string(arg) + "'");
    }
  }
  if (operands.size() != 2) return UsageError("expected a test and a FOLDER");
  if (operands[0] == "write") {
    options.test = Test::kWrite;
  } else if (operands[0] == "limit") {
    options.test = Test::kLimit;
  } else {
    return UsageError("unknown test '" + operands[0] + "'");
  }
  options.folder = operands[1];
  return std::nullopt;
}

cli::OutputForm FormFor(const Options& options) {
  if (options.json) return cli::OutputForm::kJsonLines;
  switch (options.colour) {
    case Colour::kAlways:
      return cli::OutputForm::kColour;
    case Colour::kNever:
      return cli::OutputForm::kPlain;
    case Colour::kAuto:
      break;
  }
  const char* no_colour = std::getenv("NO_COLOR");
  const bool colour_wanted = no_colour == nullptr || *no_colour == '\0';
  return colour_wanted && ::isatty(STDOUT_FILENO) ? cli::OutputForm::kColour
                                                  : cli::OutputForm::kPlain;
}

cli::ReportOptions ReportOptionsFor(const Options& options,
                                    const std::u16string& folder) {
  cli::ReportOptions report;
  report.test = options.test == Test::kWrite ? cli::TestKind::kWrite
                                             : cli::TestKind::kLimit;
  report.folder = folder;
  report.json = options.json;
  report.quiet = options.quiet;
  report.plot_path = options.plot;
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  netwrite::UseUserCharacterSet();
  Options options;
  if (const std::optional<int> done = Parse(argc, argv, options)) return *done;

  std::ios::sync_with_stdio(false);
  const std::unique_ptr<netwrite::FileApi> api = netwrite::MakeSystemFileApi();
  cli::StreamSink sink(std::cout, FormFor(options));
  // The folder takes the place of the path field's text.
  const std::u16string path_text = api->Widen(options.folder);
  // --- Run summary: timing, summary lines, chart (cli/run_report.h) ---
  cli::RunReport report(sink, *api, ReportOptionsFor(options, path_text));
  if (const std::optional<std::string> problem = report.OpenPlot()) {
    std::cerr << "zelnettest: " << *problem << "\n";
    return kExitUsage;
  }
  // --- end of run summary ---
  try {
    if (options.test == Test::kWrite) {
      netwrite::RunWriteTest(path_text, report.sink(), report.api());
    } else {
      netwrite::RunLimitTest(path_text, report.sink(), report.api());
    }
  } catch (const std::exception& e) {
    report.Abandon();
    std::cout.flush();
    std::cerr << "zelnettest: " << e.what() << "\n";
    return kExitUncaught;
  }
  if (const std::optional<std::string> problem = report.Finish()) {
    std::cerr << "zelnettest: " << *problem << "\n";
    return kExitUncaught;
  }
  return report.logged_error() ? kExitErrorLogged : kExitClean;
}
