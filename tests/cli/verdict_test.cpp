// One rule for "failed": the fake file layer fails each step of each test
// in turn, and the run's verdict, its exit status and its red log lines
// must tell the same story: exit status 1 exactly when a red line was
// logged and a verdict is not passed or intact (6 when another run held the
// file, which stops the run).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/run_report.h"
#include "cli/summary_format.h"
#include "cli/summary_printer.h"
#include "cli/verify_summary.h"
#include "netwrite/limit_run.h"
#include "netwrite/verify_run.h"
#include "netwrite/write_run.h"
#include "tests/netwrite/fake_file_api.h"

namespace {

using netwrite::TestKind;
using netwrite::Verdict;
using netwrite_test::FakeFileApi;

#ifdef _WIN32
constexpr std::int32_t kHeldCode = 32;  // ERROR_SHARING_VIOLATION
#else
constexpr std::int32_t kHeldCode = 16;  // EBUSY
#endif
constexpr std::int32_t kDenied = 5;

struct StringOutput : cli::LineOutput {
  void Put(std::string_view lines) override { text += lines; }
  std::string text;
};

// A fault of one step, made on the fake before the run.
struct Fault {
  const char* name;
  std::function<void(FakeFileApi&)> make;
};

const std::vector<Fault>& Faults() {
  static const std::vector<Fault> faults = {
      {"none", [](FakeFileApi&) {}},
      {"create",
       [](FakeFileApi& api) {
         api.on_create = [](const std::string&, bool) {
           return std::optional<netwrite::OpenResult>(
               {netwrite::kInvalidHandle, kDenied});
         };
       }},
      {"create_held",
       [](FakeFileApi& api) {
         api.on_create = [](const std::string&, bool) {
           return std::optional<netwrite::OpenResult>(
               {netwrite::kInvalidHandle, kHeldCode});
         };
       }},
      {"write",
       [](FakeFileApi& api) {
         api.on_write = [](std::int32_t n) {
           return std::optional<netwrite::WriteResult>(
               n > 1024 ? netwrite::WriteResult{-1, kDenied}
                        : netwrite::WriteResult{n, 0});
         };
       }},
      {"flush",
       [](FakeFileApi& api) {
         api.on_flush = [] {
           return std::optional<netwrite::StepResult>({false, kDenied});
         };
       }},
      {"close",
       [](FakeFileApi& api) {
         api.on_close = [](const std::string&) {
           return std::optional<netwrite::StepResult>({false, kDenied});
         };
       }},
      {"open",
       [](FakeFileApi& api) {
         api.on_open_read_back = [](const std::string&) {
           return std::optional<netwrite::ReadBackResult>(
               {netwrite::kInvalidHandle, kDenied, false});
         };
         api.on_open_read = [](const std::string&) {
           return std::optional<netwrite::OpenResult>(
               {netwrite::kInvalidHandle, kDenied});
         };
       }},
      {"read",
       [](FakeFileApi& api) {
         api.on_read = [](std::int32_t) {
           return std::optional<netwrite::ReadResult>({-1, kDenied});
         };
       }},
      {"size",
       [](FakeFileApi& api) {
         api.on_size = [] {
           return std::optional<netwrite::SizeResult>({false, 0, kDenied});
         };
       }},
      // A write that returns fewer bytes with no error code.
      {"short_write_no_code",
       [](FakeFileApi& api) {
         api.on_write = [](std::int32_t n) {
           return std::optional<netwrite::WriteResult>(
               netwrite::WriteResult{n > 1024 ? n / 2 : n, 0});
         };
       }},
      // The share did not empty the file: it is longer than written.
      {"file_longer",
       [](FakeFileApi& api) {
         api.on_open_read_back = [&api](const std::string& name) {
           api.Lengthen(name, 4096);
           return std::optional<netwrite::ReadBackResult>();
         };
       }},
      // Another run, started later, emptied the file and wrote its own.
      {"data_overwritten",
       [](FakeFileApi& api) {
         api.on_open_read_back = [&api](const std::string& name) {
           std::vector<std::byte>& data = api.files[name].data;
           const bool second = name.find("zeltest1") != std::string::npos;
           netwrite::StampUnits({0x0123456789ABCDEFu, second ? 1u : 0u, 0,
                                 std::int64_t{1} << 52},
                                data.data(), data.size());
           return std::optional<netwrite::ReadBackResult>();
         };
       }},
      // What the share gives back is not what it took.
      {"data_zeroed",
       [](FakeFileApi& api) {
         api.on_open_read_back = [&api](const std::string& name) {
           std::vector<std::byte>& data = api.files[name].data;
           std::fill(data.begin() + 4096, data.begin() + 8192, std::byte{0});
           return std::optional<netwrite::ReadBackResult>();
         };
       }},
  };
  return faults;
}

struct Outcome {
  Verdict verdict;
  int exit_status;
  int red_lines;
};

Outcome RunWithFault(TestKind test, const Fault& fault) {
  FakeFileApi api;
  api.keep_data = true;
  api.check_buffers = false;
  fault.make(api);
  StringOutput out;
  cli::SummaryPrinter printer(out, cli::OutputForm::kJsonLines);
  cli::ReportOptions options;
  options.test = test;
  options.folder = u"f";
  cli::RunReport report(printer, api, options);
  // A file that another run holds stops the run there (exit status 6).
  int exit_status = -1;
  try {
    switch (test) {
      case TestKind::kWrite:
        netwrite::WriteRun(report, api).Run(u"f");
        break;
      case TestKind::kLimit:
        netwrite::LimitRun(report, api).Run(u"f");
        break;
      case TestKind::kVerify:
        netwrite::RunVerifyTest(u"f", api, report);
        break;
    }
    exit_status = cli::ExitStatusFor(report.tally().verdict());
  } catch (const cli::FolderHeld&) {
    exit_status = cli::kExitFolderHeld;
  }
  Outcome outcome{report.tally().verdict(), exit_status, 0};
  std::istringstream lines(out.text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("{\"text\": ", 0) == 0 &&
        line.find("\"error\": true") != std::string::npos) {
      ++outcome.red_lines;
    }
  }
  return outcome;
}

struct VerdictCase {
  TestKind test;
  const char* fault;
  Verdict expected;
};
void PrintTo(const VerdictCase& c, std::ostream* out) {
  *out << netwrite::TestName(c.test) << "_" << c.fault;
}

class VerdictTest : public testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, ExitStatusRedLinesAndVerdictAgree) {
  const auto fault = std::find_if(
      Faults().begin(), Faults().end(),
      [](const Fault& f) { return std::string(f.name) == GetParam().fault; });
  ASSERT_NE(fault, Faults().end());
  const Outcome outcome = RunWithFault(GetParam().test, *fault);
  EXPECT_EQ(outcome.verdict, GetParam().expected)
      << netwrite::VerdictName(outcome.verdict);
  const bool good = netwrite::IsGood(outcome.verdict);
  const bool held = std::string(GetParam().fault) == "create_held";
  EXPECT_EQ(outcome.exit_status, good ? 0 : held ? 6 : 1);
  EXPECT_EQ(outcome.red_lines > 0, !good) << outcome.red_lines;
}

constexpr VerdictCase kCases[] = {
    {TestKind::kWrite, "none", Verdict::kPassed},
    {TestKind::kWrite, "create", Verdict::kFailed},
    {TestKind::kWrite, "create_held", Verdict::kUntested},
    {TestKind::kWrite, "write", Verdict::kFailed},
    {TestKind::kWrite, "close", Verdict::kFailed},
    {TestKind::kWrite, "open", Verdict::kFailed},
    {TestKind::kWrite, "size", Verdict::kFailed},
    {TestKind::kLimit, "none", Verdict::kPassed},
    {TestKind::kLimit, "create", Verdict::kFailed},
    {TestKind::kLimit, "create_held", Verdict::kUntested},
    {TestKind::kLimit, "write", Verdict::kFailed},
    {TestKind::kLimit, "close", Verdict::kFailed},
    {TestKind::kVerify, "none", Verdict::kIntact},
    {TestKind::kVerify, "create", Verdict::kFailed},
    {TestKind::kVerify, "create_held", Verdict::kUntested},
    {TestKind::kVerify, "write", Verdict::kFailed},
    {TestKind::kVerify, "flush", Verdict::kFailed},
    {TestKind::kVerify, "close", Verdict::kFailed},
    {TestKind::kVerify, "open", Verdict::kFailed},
    {TestKind::kVerify, "read", Verdict::kFailed},
    {TestKind::kVerify, "data_zeroed", Verdict::kLost},
    {TestKind::kWrite, "short_write_no_code", Verdict::kFailed},
    {TestKind::kLimit, "short_write_no_code", Verdict::kFailed},
    {TestKind::kVerify, "short_write_no_code", Verdict::kFailed},
    // The size tells extra bytes exactly; without it the read tells them.
    {TestKind::kVerify, "size", Verdict::kIntact},
    {TestKind::kVerify, "file_longer", Verdict::kLost},
    {TestKind::kVerify, "data_overwritten", Verdict::kUntested},
};

INSTANTIATE_TEST_SUITE_P(Steps, VerdictTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<VerdictCase>& info) {
                           return std::string(
                                      netwrite::TestName(info.param.test)) +
                                  "_" + info.param.fault;
                         });

// The time limit runs out during a file's turn: its summary line, its JSON
// verdict and the run's verdict all say timed_out, whatever the file's steps
// came to so far (a creation still waiting reads as no failed step).
TEST(TimeLimitVerdictTest, FileWhoseTurnWasCutShortIsTimedOut) {
  FakeFileApi api;
  for (const TestKind test :
       {TestKind::kWrite, TestKind::kLimit, TestKind::kVerify}) {
    netwrite::RunTally tally;
    tally.OnEvent(netwrite::RunStarted{test, 0, {}});
    tally.OnEvent(netwrite::TurnStart{0, true, "/f/zeltest0.txt"});
    tally.CutShortByTimeLimit();
    ASSERT_EQ(tally.files().size(), 1u);
    const netwrite::FileTally& file = tally.files()[0];
    EXPECT_EQ(netwrite::FileVerdict(file, test), Verdict::kTimedOut);
    EXPECT_EQ(tally.verdict(), Verdict::kTimedOut);
    const std::u16string line = test == TestKind::kVerify
                                    ? cli::VerifySummaryLine(file, api)
                                    : cli::SummaryLine(file, test, api, {});
    EXPECT_EQ(line,
              u"Summary: zeltest0.txt (buffered): cut short by the time "
              u"limit, at the step named below");
  }
  // A run already over is not cut short.
  netwrite::RunTally ended;
  ended.OnEvent(netwrite::RunStarted{TestKind::kWrite, 0, {}});
  ended.OnEvent(netwrite::RunEnded{});
  ended.CutShortByTimeLimit();
  EXPECT_EQ(ended.verdict(), Verdict::kUntested);
}

}  // namespace
