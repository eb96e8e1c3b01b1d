// zelnettest: the write test and the limit test without a window, and the
// verify test, which reads back what it wrote.
//   zelnettest [--json] [--color=auto|always|never] [-q] [--plot FILE.svg]
//              [--aligned] write|limit|verify FOLDER
// Every log line reaches standard output promptly (see live_output.h), and
// a summary line per test file follows the log. Exit status: 0 when no
// error line was logged, 1 when one was, 2 for a usage error (also a chart
// file that cannot be created), 3 when an exception that the tests do not
// catch ended the run (or the chart could not be written), 4 when standard
// output could not be written (the run then stops at its next line, since
// nobody would see its result, unless a chart is wanted: the run then goes
// on to its end and the chart is kept).
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "cli/folder_summary.h"
#include "cli/live_output.h"
#include "cli/printer.h"
#include "cli/run_report.h"
#include "cli/standard_streams.h"
#include "netwrite/limit_run.h"
#include "netwrite/system/file_api.h"
#include "netwrite/verify_run.h"
#include "netwrite/write_run.h"

namespace {

using cli::kExitClean;
using cli::kExitOutputFailed;
using cli::kExitUncaught;
using cli::kExitUsage;
constexpr int kStandardError = 2;

// Windows programs also take "/?" for help, and their command lines are
// split by the C library's rules, which quote differently.
#ifdef _WIN32
constexpr bool kWindowsCommandLine = true;
#else
constexpr bool kWindowsCommandLine = false;
#endif

constexpr char kUsage[] =
    "Usage: zelnettest [OPTION]... write|limit|verify FOLDER\n"
    "Test whether FOLDER (normally a network share) accepts file writes.\n"
    "\n"
    "  write   append five blocks (1 KiB to 4 MiB) to zeltest0.txt (cached)\n"
    "          and zeltest1.txt (uncached), then compare the file sizes\n"
    "  limit   rewrite both files with blocks of 512 bytes, 1024, ... up to\n"
    "          1 MiB, stopping at the first block that fails\n"
    "  verify  write the write test's blocks to both files, marked with\n"
    "          the run's id in every 512 bytes, flush and close them, read\n"
    "          them back past the cache where the system allows, and report\n"
    "          how much the folder lost and the first byte it did not keep\n"
    "          (zeroed, missing, stale, misplaced or foreign)\n"
    "After the log, one summary line per test file tells what it took, and\n"
    "one more what the folder is on (file system, mount, free space).\n"
    "\n"
    "  --color=WHEN  show error lines in red: auto (default; only on a\n"
    "                terminal, and not when NO_COLOR is set), always, never\n"
    "  --json        print one JSON object per log line (a block's outcome\n"
    "                with the write call's time, \"elapsed_us\"), then one\n"
    "                {\"summary\": ...} object per test file\n"
    "  --plot=FILE   write a chart of each write's time and throughput by\n"
    "                block size to FILE, an SVG picture (also --plot FILE);\n"
    "                write and limit only\n"
    "  --aligned     write and limit: write each block from a buffer aligned\n"
    "                as the folder asks of unbuffered writes (4096 bytes "
    "where\n"
    "                the system does not say), as a careful program does;\n"
    "                without it, from a fresh heap buffer, as the windows do\n"
    "  -q, --quiet   print only the summary, one line per test file\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 no error line, 1 an error line was logged (verify: data\n"
    "was lost or a step failed), 2 usage\n"
    "error, 3 the run was ended by an unexpected error, 4 standard output\n"
    "could not be written.\n";

enum class Colour { kAuto, kAlways, kNever };
using netwrite::TestKind;

struct Options {
  Colour colour = Colour::kAuto;
  bool json = false;
  TestKind test = TestKind::kWrite;
  std::string folder;
  bool quiet = false;
  std::string plot;
  netwrite::BlockBuffers buffers = netwrite::BlockBuffers::kHeap;
};

// Text from outside (an argument, a message that may quote one) as the
// text forms show it: a name's control characters must not reach the
// terminal through standard error either.
std::string Shown(netwrite::FileApi& api, std::string_view text) {
  std::string shown;
  cli::AppendShown(shown, api.Widen(text));
  return shown;
}

// Standard error is only for messages; if it cannot be written there is
// nowhere left to say so.
void SayOnStandardError(const std::string& message) {
  const std::string line = "zelnettest: " + message + "\n";
  cli::WriteAll(kStandardError, line.data(), line.size());
}

int UsageError(const std::string& message) {
  SayOnStandardError(message +
                     "\nTry 'zelnettest --help' for more information.");
  return kExitUsage;
}

bool IsHelp(std::string_view arg) {
  return arg == "--help" || arg == "-h" || (kWindowsCommandLine && arg == "/?");
}

// The operands quoted as a shell takes one word with blanks.
std::string QuotedWords(netwrite::FileApi& api,
                        const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) {
    joined += (joined.empty() ? "" : " ") + Shown(api, word);
  }
  return kWindowsCommandLine ? "\"" + joined + "\"" : "'" + joined + "'";
}

// A FOLDER with a blank that was not quoted arrives as several operands.
int TooManyOperands(netwrite::FileApi& api,
                    const std::vector<std::string>& operands) {
  const std::vector<std::string> folder_words(operands.begin() + 1,
                                              operands.end());
  return UsageError("too many operands; a FOLDER with blanks must be quoted: " +
                    std::string("zelnettest ") + Shown(api, operands[0]) + " " +
                    QuotedWords(api, folder_words));
}

// "C:\my folder\" on a Windows command line leaves the closing quote in
// the argument (a backslash before a quote escapes it): the folder is read
// as the user meant it, and the user is told.
std::string WithoutStrayQuote(netwrite::FileApi& api, std::string folder) {
  if (!kWindowsCommandLine || folder.size() < 2 || folder.back() != '"')
    return folder;
  folder.pop_back();
  SayOnStandardError("note: FOLDER ended in a quote, read as '" +
                     Shown(api, folder) +
                     "' (a backslash before a closing quote keeps the quote)");
  return folder;
}

std::optional<Colour> ParseColour(std::string_view when) {
  if (when == "auto") return Colour::kAuto;
  if (when == "always") return Colour::kAlways;
  if (when == "never") return Colour::kNever;
  return std::nullopt;
}

// Parses the arguments; returns an exit status when the program is done
// (help, version, usage error), std::nullopt when it should run a test.
std::optional<int> Parse(int argc, char** argv, netwrite::FileApi& api,
                         cli::LineOutput& out, Options& options) {
  std::vector<std::string> operands;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg.empty() || (arg[0] != '-' && !IsHelp(arg)) ||
        arg == "-") {
      operands.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (IsHelp(arg)) {
      out.Put(kUsage);
      return kExitClean;
    } else if (arg == "--version") {
      out.Put("zelnettest " ZEL_VERSION "\n");
      return kExitClean;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--aligned") {
      options.buffers = netwrite::BlockBuffers::kAligned;
    } else if (arg.rfind("--plot=", 0) == 0) {
      options.plot = arg.substr(7);
      if (options.plot.empty()) return UsageError("the chart FILE is empty");
    } else if (arg == "--plot") {
      if (++i == argc) return UsageError("--plot needs a FILE");
      options.plot = argv[i];
      if (options.plot.empty()) return UsageError("the chart FILE is empty");
    } else if (arg.rfind("--color=", 0) == 0) {
      const std::optional<Colour> colour = ParseColour(arg.substr(8));
      if (!colour)
        return UsageError("invalid --color value '" +
                          Shown(api, arg.substr(8)) + "'");
      options.colour = *colour;
    } else {
      return UsageError("unknown option '" + Shown(api, arg) + "'");
    }
  }
  if (operands.empty()) return UsageError("expected a test and a FOLDER");
  if (operands[0] == "write") {
    options.test = TestKind::kWrite;
  } else if (operands[0] == "limit") {
    options.test = TestKind::kLimit;
  } else if (operands[0] == "verify") {
    options.test = TestKind::kVerify;
  } else {
    return UsageError("unknown test '" + Shown(api, operands[0]) + "'");
  }
  if (operands.size() == 1) return UsageError("expected a test and a FOLDER");
  if (operands.size() > 2) return TooManyOperands(api, operands);
  // An unset shell variable gives an empty FOLDER, which would otherwise
  // name the root folder ("" + "/zeltest0.txt").
  if (operands[1].empty()) return UsageError("FOLDER is empty");
  if (options.test == TestKind::kVerify && !options.plot.empty()) {
    return UsageError("--plot charts the write and limit tests, not verify");
  }
  if (options.test == TestKind::kVerify &&
      options.buffers == netwrite::BlockBuffers::kAligned) {
    return UsageError(
        "--aligned is for the write and limit tests; verify always writes "
        "from aligned buffers");
  }
  options.folder = WithoutStrayQuote(api, operands[1]);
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
  return colour_wanted && ::isatty(cli::kStandardOutput)
             ? cli::OutputForm::kColour
             : cli::OutputForm::kPlain;
}

cli::ReportOptions ReportOptionsFor(const Options& options,
                                    const std::u16string& folder) {
  cli::ReportOptions report;
  report.test = options.test;
  report.folder = folder;
  report.quiet = options.quiet;
  report.plot_path = options.plot;
  return report;
}

std::string ChartFileMessage(netwrite::FileApi& api, const char* what,
                             const Options& options,
                             const std::string& reason) {
  return std::string("cannot ") + what + " the chart file '" +
         Shown(api, options.plot) + "': " + reason;
}

// The chosen test's run, reporting to `listener`.
void RunChosenTest(const Options& options, const std::u16string& path_text,
                   netwrite::FileApi& api, netwrite::RunListener& listener) {
  switch (options.test) {
    case TestKind::kWrite:
      netwrite::WriteRun(listener, api, options.buffers).Run(path_text);
      return;
    case TestKind::kLimit:
      netwrite::LimitRun(listener, api, options.buffers).Run(path_text);
      return;
    case TestKind::kVerify:
      netwrite::RunVerifyTest(path_text, api, listener);
      return;
  }
}

// Runs the chosen test, then its summary and chart; returns its exit
// status, and the message of an error that ended it, which is said after
// the log's last lines.
int RunTest(const Options& options, netwrite::FileApi& api,
            cli::LineOutput& out, std::string& message) {
  cli::SummaryPrinter printer(out, FormFor(options));
  // The folder takes the place of the path field's text.
  const std::u16string path_text = api.Widen(options.folder);
  cli::RunReport report(printer, api, ReportOptionsFor(options, path_text));
  if (const std::string reason = report.OpenPlot(); !reason.empty()) {
    message = ChartFileMessage(api, "create", options, reason);
    return kExitUsage;
  }
  try {
    RunChosenTest(options, path_text, api, report);
    if (const std::string reason = report.Finish(); !reason.empty()) {
      message = ChartFileMessage(api, "write", options, reason);
      return kExitUncaught;
    }
  } catch (const cli::OutputFailed&) {
    report.Abandon();
    return kExitOutputFailed;  // said once, when the output is finished
  } catch (const std::exception& e) {
    report.Abandon();
    message = Shown(api, e.what());
    return kExitUncaught;
  }
  return cli::ExitStatusFor(report.tally().verdict());
}

// Delivers what is left of the output and closes it, then says the
// message of an unexpected error, if any. A failed output is said on
// standard error and gives its own status, unless an unexpected error
// already ended the run, whose status stays.
int FinishOutput(cli::LiveOutput& out, int status, const std::string& message) {
  int error = out.Finish();
  if (error == 0) error = cli::CloseOutput(cli::kStandardOutput);
  if (!message.empty()) SayOnStandardError(message);
  if (error == 0) return status;
  SayOnStandardError("cannot write standard output: " + cli::ErrorText(error));
  return status == kExitUncaught ? status : kExitOutputFailed;
}

// Parses the arguments and runs the test through the started output.
int ParseAndRun(int argc, char** argv, netwrite::FileApi& api,
                cli::LiveOutput& out) {
  Options options;
  std::string message;
  int status;
  try {
    const std::optional<int> done = Parse(argc, argv, api, out, options);
    // The chart shows the run's result even when standard output cannot:
    // the run then goes on to its end, and the chart is kept.
    if (!options.plot.empty()) out.KeepRunningAfterFailure();
    status = done ? *done : RunTest(options, api, out, message);
  } catch (const cli::OutputFailed&) {
    status = kExitOutputFailed;  // help or version into a closed output
  }
  return FinishOutput(out, status, message);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file, so that no file takes a closed one's place.
  const bool stdout_closed = cli::OpenStandardStreams();
  std::unique_ptr<netwrite::FileApi> api;
  std::optional<cli::LiveOutput> out;
  // A small address space can refuse the output's thread or its buffer;
  // nothing has been printed yet, so standard error says why.
  try {
    netwrite::UseUserCharacterSet();
    api = netwrite::MakeSystemFileApi();
    cli::HoldTerminationSignals();
    out.emplace(cli::kStandardOutput, stdout_closed, cli::kDeliveryDelay,
                /*end_on_signal=*/true);
  } catch (const std::exception& e) {
    SayOnStandardError(std::string("cannot start: ") + e.what());
    return kExitUncaught;
  }
  return ParseAndRun(argc, argv, *api, *out);
}
