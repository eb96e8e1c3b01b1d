// zelnettest: the write test and the limit test without a window, the
// verify test, which reads back what it wrote, and its two halves: stamp,
// which writes the stamped files and leaves them, and check, which reads
// back and judges whatever test files a folder holds.
//   zelnettest [--json] [--color=auto|always|never] [-q] [--plot FILE.svg]
//              [--aligned] [--settle DURATION] [--metrics FILE.prom]
//              [--timeout DURATION] write|limit|verify|stamp FOLDER
//   zelnettest [OPTION]... check FOLDER [--run ID]
// Every log line reaches standard output promptly (see live_output.h), and
// a summary line per test file follows the log. Exit status: 0 when every
// file passed (verify: intact), 1 when a step failed or data was lost, 2 for
// a usage error (also a chart or metrics file that cannot be created), 3
// when an exception that the tests do not catch ended the run (or the chart
// or the metrics file could not be written), 4 when standard output could
// not be written (the run then stops at its next line, since nobody would
// see its result, unless a chart or a metrics file is wanted: the run then
// goes on to its end and they are kept), 5 when the run was not over by its
// --timeout, 6 when another run or program holds a test file.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/duration.h"
#include "cli/exit_status.h"
#include "cli/folder_summary.h"
#include "cli/live_output.h"
#include "cli/printer.h"
#include "cli/run_deadline.h"
#include "cli/run_report.h"
#include "cli/standard_streams.h"
#include "netwrite/check_run.h"
#include "netwrite/limit_run.h"
#include "netwrite/stamp_run.h"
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
    "Usage: zelnettest [OPTION]... write|limit|verify|stamp FOLDER\n"
    "  or:  zelnettest [OPTION]... check FOLDER [--run ID]\n"
    "Test whether FOLDER (normally a network share) accepts file writes, and\n"
    "whether it keeps them.\n"
    "\n"
    "  write   append five blocks (1 KiB to 4 MiB) to zeltest0.txt (cached)\n"
    "          and zeltest1.txt (uncached), then compare the file sizes\n"
    "  limit   rewrite both files with blocks of 512 bytes, 1024, 1536, ...\n"
    "          up to 1 MiB, stopping at the first block that fails\n"
    "  verify  write the write test's blocks to both files, marked with the\n"
    "          run's id in every 512 bytes, flush and close them, read them\n"
    "          back past the cache where the system allows, and report how\n"
    "          much the folder lost and the first byte it did not keep\n"
    "          (zeroed, missing, stale, misplaced or foreign)\n"
    "  stamp   verify's first half: write and close both files as verify\n"
    "          does, read nothing back, and print the run's id and the\n"
    "          command that checks the files\n"
    "  check   verify's second half: read back the test files that FOLDER\n"
    "          holds (read-only; nothing is created or changed) and judge\n"
    "          them as verify does, from another client, on the server's own\n"
    "          folder, or after a restart of the server\n"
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
    "                as the folder asks of unbuffered writes (4096 bytes\n"
    "                where the system does not say), as a careful program\n"
    "                does; without it, from a fresh heap buffer, as the\n"
    "                windows do\n"
    "  --metrics=FILE  when the run ends (also by --timeout), write its\n"
    "                verdicts and figures to FILE in the Prometheus text\n"
    "                format, whole or not at all, for the node exporter's or\n"
    "                the Windows exporter's textfile collector (also\n"
    "                --metrics FILE)\n"
    "  --timeout=DURATION  end a run that is not over after DURATION (90s,\n"
    "                10m, 1h30m; a bare number is seconds) with verdict\n"
    "                timed_out: the summary says where it stood, the metrics\n"
    "                file is written (also --timeout DURATION)\n"
    "  -q, --quiet   print only the summary, one line per test file\n"
    "  --settle=DURATION  verify only: wait DURATION (20s, 500ms, 2m; a bare\n"
    "                number is seconds) after each file's close before it is\n"
    "                read back, so that a client that uploads after the close\n"
    "                (WebDAV, any client with a cache of its own) has done so\n"
    "                or failed (also --settle DURATION)\n"
    "  --run=ID      check only: judge the files against the run with this id\n"
    "                (the 16 hexadecimal digits stamp prints), so that units\n"
    "                of any other run are stale; without it, against the run\n"
    "                most units claim (also --run ID)\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  every file passed (verify, check: intact)\n"
    "  1  a step failed or data was lost (check: also no test files)\n"
    "  2  usage error\n"
    "  3  an unexpected error ended the run\n"
    "  4  standard output could not be written\n"
    "  5  the run was not over by its --timeout\n"
    "  6  a test file is held by another run or program (nothing was tested)\n";

enum class Colour { kAuto, kAlways, kNever };

// Longer waits are taken for typing errors: a day for --settle, a year for
// --timeout.
constexpr std::chrono::hours kLongestSettle{24};
constexpr std::chrono::hours kLongestTimeout{366 * 24};
using netwrite::TestKind;

struct Options {
  Colour colour = Colour::kAuto;
  bool json = false;
  TestKind test = TestKind::kWrite;
  std::string folder;
  bool quiet = false;
  std::string plot;
  std::optional<std::chrono::milliseconds> settle;
  std::string metrics;  // empty: no metrics file
  std::optional<std::chrono::milliseconds> timeout;
  std::string timeout_text;  // as given
  netwrite::BlockBuffers buffers = netwrite::BlockBuffers::kHeap;
  std::optional<std::uint64_t> run;  // check: the run to judge against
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

// A word as the command line gives it back as one argument: as it is when
// it holds only characters that no shell (or, on Windows, the C runtime)
// treats specially, else quoted.
std::string CommandWord(const std::string& word) {
  const bool plain =
      !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("%+,-./:=@_").find(c) !=
                   std::string_view::npos ||
               (kWindowsCommandLine && c == '\\');
      });
  if (plain) return word;
  if (!kWindowsCommandLine) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? "'\\''" : std::string(1, c);
    return quoted + "'";
  }
  // The C runtime's rule: backslashes are literal unless a quote follows
  // them, so those before a quote (and before the closing one) are doubled.
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  return quoted.append(2 * backslashes, '\\') + "\"";
}

// A FOLDER with a blank that was not quoted arrives as several operands
// (the test's name first, then the folder's words, at these places among
// the arguments): the message repeats the command as given, options
// included, with the folder's words as one quoted word.
int TooManyOperands(netwrite::FileApi& api, int argc, char** argv,
                    const std::vector<int>& operand_at) {
  std::string folder;
  for (std::size_t i = 1; i < operand_at.size(); ++i) {
    folder += (i == 1 ? "" : " ") + Shown(api, argv[operand_at[i]]);
  }
  std::string command = "zelnettest";
  for (int i = 1; i < argc; ++i) {
    const auto at = std::find(operand_at.begin() + 1, operand_at.end(), i);
    if (at == operand_at.begin() + 1) {
      command += " " + CommandWord(folder);
    } else if (at == operand_at.end()) {
      command += " " + CommandWord(Shown(api, argv[i]));
    }
  }
  return UsageError("too many operands; a FOLDER with blanks must be quoted: " +
                    command);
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

// An option that takes a value, as given.
struct OptionWithValue {
  bool given = false;    // argv[i] is the option
  bool missing = false;  // it ended the arguments without its value
  std::string_view value;
};

// Whether argv[i] is the option `name`, given as "NAME=VALUE" or as "NAME
// VALUE" (i then moves past the value), and its value.
OptionWithValue OptionValue(std::string_view name, int argc, char** argv,
                            int& i) {
  const std::string_view arg = argv[i];
  if (arg.size() > name.size() && arg.rfind(name, 0) == 0 &&
      arg[name.size()] == '=') {
    return {true, false, arg.substr(name.size() + 1)};
  }
  if (arg != name) return {};
  if (i + 1 == argc) return {true, true, {}};
  return {true, false, argv[++i]};
}

// How each option that takes a value takes it into the options: an empty
// text when it did, else the usage error's message.
using TakeValue = std::string (*)(std::string_view value,
                                  netwrite::FileApi& api, Options& options);

std::string TakePlot(std::string_view value, netwrite::FileApi&,
                     Options& options) {
  if (value.empty()) return "the chart FILE is empty";
  options.plot = value;
  return std::string();
}

std::string TakeMetrics(std::string_view value, netwrite::FileApi&,
                        Options& options) {
  if (value.empty()) return "the metrics FILE is empty";
  options.metrics = value;
  return std::string();
}

std::string TakeSettle(std::string_view value, netwrite::FileApi& api,
                       Options& options) {
  options.settle = cli::ParseDuration(value, kLongestSettle);
  if (options.settle) return std::string();
  return "invalid --settle DURATION '" + Shown(api, value) +
         "' (a whole number with ms, s, m or h, at most 24h)";
}

std::string TakeTimeout(std::string_view value, netwrite::FileApi& api,
                        Options& options) {
  options.timeout = cli::ParseDuration(value, kLongestTimeout);
  options.timeout_text = value;
  if (options.timeout && options.timeout->count() != 0) return std::string();
  return "invalid --timeout value '" + Shown(api, value) +
         "' (for example 90s, 10m or 1h30m)";
}

// A run id as stamp and verify print it: up to 16 hexadecimal digits, in
// either case, not all zero.
std::optional<std::uint64_t> ParseRunId(std::string_view text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::uint64_t id = 0;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const int digit =
        std::isdigit(static_cast<unsigned char>(c))
            ? c - '0'
            : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    id = (id << 4) | static_cast<std::uint64_t>(digit);
  }
  if (id == 0) return std::nullopt;
  return id;
}

std::string TakeRun(std::string_view value, netwrite::FileApi& api,
                    Options& options) {
  options.run = ParseRunId(value);
  if (options.run) return std::string();
  return "invalid --run ID '" + Shown(api, value) +
         "' (the 16 hexadecimal digits of a run id, as stamp prints it)";
}

struct ValueOption {
  std::string_view name;
  const char* value_words;  // what the usage error calls a missing value
  TakeValue take;
};

constexpr ValueOption kValueOptions[] = {
    {"--plot", "a FILE", TakePlot},
    {"--settle", "a DURATION", TakeSettle},
    {"--metrics", "a FILE", TakeMetrics},
    {"--timeout", "a DURATION", TakeTimeout},
    {"--run", "an ID", TakeRun},
};

// Whether argv[i] is one of the options that take a value (i then moves
// past a value given apart); `error` gets the usage error's message when
// its value is missing or wrong.
bool TakeValueOption(int argc, char** argv, int& i, netwrite::FileApi& api,
                     Options& options, std::string& error) {
  for (const ValueOption& option : kValueOptions) {
    const OptionWithValue given = OptionValue(option.name, argc, argv, i);
    if (!given.given) continue;
    error = given.missing
                ? std::string(option.name) + " needs " + option.value_words
                : option.take(given.value, api, options);
    return true;
  }
  return false;
}

// The test named by the first operand.
std::optional<TestKind> ParseTest(std::string_view name) {
  for (const TestKind test :
       {TestKind::kWrite, TestKind::kLimit, TestKind::kVerify, TestKind::kStamp,
        TestKind::kCheck}) {
    if (name == netwrite::TestName(test)) return test;
  }
  return std::nullopt;
}

// The options that only some tests take, against the test chosen: the
// usage error's message, empty when they fit.
std::string OptionsMisfit(const Options& options) {
  const TestKind test = options.test;
  const std::string name = netwrite::TestName(test);
  const bool stamped = test == TestKind::kVerify || test == TestKind::kStamp ||
                       test == TestKind::kCheck;
  if (stamped && !options.plot.empty()) {
    return "--plot charts the write and limit tests, not " + name;
  }
  if (test != TestKind::kVerify && options.settle) {
    return test == TestKind::kCheck || test == TestKind::kStamp
               ? "--settle waits before verify's read-back, within one run; "
                 "a later check waits as long as its start is put off"
               : "--settle waits before verify's read-back; write and "
                 "limit read nothing back";
  }
  if (stamped && options.buffers == netwrite::BlockBuffers::kAligned) {
    return "--aligned is for the write and limit tests; " + name +
           (test == TestKind::kCheck ? " always reads into aligned buffers"
                                     : " always writes from aligned buffers");
  }
  if (test != TestKind::kCheck && options.run) {
    return "--run names the run that check judges the test files against; " +
           name + " takes no run";
  }
  return std::string();
}

// Parses the arguments; returns an exit status when the program is done
// (help, version, usage error), std::nullopt when it should run a test.
std::optional<int> Parse(int argc, char** argv, netwrite::FileApi& api,
                         cli::LineOutput& out, Options& options) {
  std::vector<std::string> operands;
  std::vector<int> operand_at;  // where each operand is in argv
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg.empty() || (arg[0] != '-' && !IsHelp(arg)) ||
        arg == "-") {
      operands.emplace_back(arg);
      operand_at.push_back(i);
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
    } else if (std::string error;
               TakeValueOption(argc, argv, i, api, options, error)) {
      if (!error.empty()) return UsageError(error);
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
  const std::optional<TestKind> test = ParseTest(operands[0]);
  if (!test) {
    return UsageError("unknown test '" + Shown(api, operands[0]) + "'");
  }
  options.test = *test;
  if (operands.size() == 1) return UsageError("expected a test and a FOLDER");
  if (operands.size() > 2) return TooManyOperands(api, argc, argv, operand_at);
  // An unset shell variable gives an empty FOLDER, which would otherwise
  // name the root folder ("" + "/zeltest0.txt").
  if (operands[1].empty()) return UsageError("FOLDER is empty");
  if (const std::string misfit = OptionsMisfit(options); !misfit.empty()) {
    return UsageError(misfit);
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
                                    const std::u16string& folder,
                                    const std::u16string& folder_word) {
  cli::ReportOptions report;
  report.test = options.test;
  report.folder = folder;
  report.folder_word = folder_word;
  report.quiet = options.quiet;
  report.plot_path = options.plot;
  report.metrics_path = options.metrics;
  return report;
}

std::string FileMessage(netwrite::FileApi& api, const char* what,
                        const char* file, const std::string& path,
                        const std::string& reason) {
  return std::string("cannot ") + what + " the " + file + " file '" +
         Shown(api, path) + "': " + reason;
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
      netwrite::RunVerifyTest(
          path_text, api, listener,
          options.settle.value_or(std::chrono::milliseconds(0)));
      return;
    case TestKind::kStamp:
      netwrite::RunStampTest(path_text, api, listener);
      return;
    case TestKind::kCheck:
      netwrite::RunCheckTest(path_text, api, listener, options.run);
      return;
  }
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

// Prints what comes after a run that ended otherwise than by its end; an
// output that has failed is said, with its own status, when it is
// finished.
template <typename Print>
void IgnoringOutputFailure(Print print) {
  try {
    print();
  } catch (const cli::OutputFailed&) {
  }
}

// Last of all, with the run's exit status: the metrics file. One that
// cannot be written is said, and the status is that of an unexpected
// error.
int WriteMetrics(cli::RunReport& report, netwrite::FileApi& api,
                 const Options& options, bool timed_out, int status) {
  const std::string reason = report.WriteMetrics(timed_out, status);
  if (reason.empty()) return status;
  SayOnStandardError(
      FileMessage(api, "write", "metrics", options.metrics, reason));
  return kExitUncaught;
}

// Finishes the run's time limit when it goes out of scope, also when an
// exception leaves.
class FinishedAtEnd {
 public:
  explicit FinishedAtEnd(cli::RunDeadline* deadline) : deadline_(deadline) {}
  ~FinishedAtEnd() {
    if (deadline_ != nullptr) deadline_->Finish();
  }
  FinishedAtEnd(const FinishedAtEnd&) = delete;
  FinishedAtEnd& operator=(const FinishedAtEnd&) = delete;

 private:
  cli::RunDeadline* deadline_;
};

// Runs the chosen test and what comes after it: summary, chart, output,
// metrics; returns the exit status. `message` says why a run ended
// unexpectedly, after the log's last lines.
int RunAndReport(const Options& options, netwrite::FileApi& api,
                 const std::u16string& path_text, cli::RunReport& report,
                 cli::SerialListener& listener, cli::RunDeadline* deadline,
                 std::string& message) {
  try {
    {
      // However the run leaves this block, its end is its own from then on
      // (unless the time limit came first): everything that may hang with
      // the share happens inside.
      const FinishedAtEnd finished(deadline);
      // Another run's files are left alone: the run stops before its first
      // creation, or at a creation that finds a file held. A check creates
      // nothing and shares every access: it reads whatever is there.
      if (options.test != TestKind::kCheck &&
          netwrite::TestFilesHeldElsewhere(
              api, netwrite::NetworkPath(api, path_text))) {
        throw cli::FolderHeld();
      }
      RunChosenTest(options, path_text, api, listener);
      report.DescribeFolder();
    }
    if (const std::string reason = report.Finish(); !reason.empty()) {
      message = FileMessage(api, "write", "chart", options.plot, reason);
      return kExitUncaught;
    }
  } catch (const cli::FolderHeld&) {
    message = "a test file in '" + Shown(api, options.folder) +
              "' is held by another run or program (a run still going, or "
              "one stuck on the share); nothing was tested";
    // A failed output is said when the output is finished.
    IgnoringOutputFailure([&] { report.FinishHeld(); });
    return cli::kExitFolderHeld;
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

// Runs the chosen test, then its summary, chart, output and metrics file;
// returns its exit status. With a time limit, a run that is not over by
// then is ended from the limit's own thread: the summary of where it
// stood, the output and the metrics file, then the process ends with
// kExitTimedOut, whether or not the run's thread is still held by a file
// call.
int RunTest(const Options& options, netwrite::FileApi& api,
            cli::LiveOutput& out) {
  cli::SummaryPrinter printer(out, FormFor(options));
  // The folder takes the place of the path field's text.
  const std::u16string path_text = api.Widen(options.folder);
  cli::RunReport report(
      printer, api,
      ReportOptionsFor(options, path_text,
                       api.Widen(CommandWord(Shown(api, options.folder)))));
  if (const std::string reason = report.OpenPlot(); !reason.empty()) {
    return FinishOutput(
        out, kExitUsage,
        FileMessage(api, "create", "chart", options.plot, reason));
  }
  if (const std::string reason = report.OpenMetrics(); !reason.empty()) {
    return FinishOutput(
        out, kExitUsage,
        FileMessage(api, "create", "metrics", options.metrics, reason));
  }
  cli::SerialListener listener(report);
  std::optional<cli::RunDeadline> deadline;
  if (options.timeout) {
    deadline.emplace(*options.timeout, [&] {
      listener.Seal();
      IgnoringOutputFailure(
          [&] { report.FinishTimedOut(options.timeout_text); });
      const int status = FinishOutput(
          out, cli::kExitTimedOut, "timed out after " + options.timeout_text);
      std::_Exit(WriteMetrics(report, api, options, true, status));
    });
  }
  std::string message;
  const int status = RunAndReport(options, api, path_text, report, listener,
                                  deadline ? &*deadline : nullptr, message);
  return WriteMetrics(report, api, options, false,
                      FinishOutput(out, status, message));
}

// Parses the arguments and runs the test through the started output.
int ParseAndRun(int argc, char** argv, netwrite::FileApi& api,
                cli::LiveOutput& out) {
  Options options;
  std::optional<int> done;
  try {
    done = Parse(argc, argv, api, out, options);
  } catch (const cli::OutputFailed&) {
    done = kExitOutputFailed;  // help or version into a closed output
  }
  if (done) return FinishOutput(out, *done, std::string());
  // The chart and the metrics file show the run's result even when
  // standard output cannot: the run then goes on to its end, and they are
  // kept.
  if (!options.plot.empty() || !options.metrics.empty()) {
    out.KeepRunningAfterFailure();
  }
  return RunTest(options, api, out);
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
