// zelnettest's own files and facts beside a run on a UNC folder: the folder
// line, the chart and the metrics file find the share as the run's file
// layer finds its test files. Here that layer's mount table serves
// \\FileServer\Data from a scratch folder, which the machine's own table
// knows nothing of.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/printer.h"
#include "cli/run_report.h"
#include "cli/summary_printer.h"
#include "netwrite/system/file_api_posix.h"
#include "netwrite/system/folder_context.h"
#include "netwrite/write_run.h"
#include "tests/netwrite/unc_cases.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kShare[] = u"\\\\FileServer\\Data";

struct StringOutput : cli::LineOutput {
  void Put(std::string_view lines) override { text += lines; }
  std::string text;
};

// The JSON line that holds the folder's facts.
std::string ContextLine(const std::string& json_lines) {
  const std::size_t start = json_lines.find("{\"context\": ");
  if (start == std::string::npos) return std::string();
  return json_lines.substr(start, json_lines.find('\n', start) - start);
}

// A quiet write test's report on the share, printed as JSON lines.
class UncReportTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.ok()); }

  cli::RunReport Report(const std::string& plot_path,
                        const std::string& metrics_path) {
    cli::ReportOptions options;
    options.test = netwrite::TestKind::kWrite;
    options.folder = kShare;
    options.quiet = true;
    options.plot_path = plot_path;
    options.metrics_path = metrics_path;
    return cli::RunReport(printer_, api_, options);
  }

  const unc_cases::ScratchShare scratch_;
  netwrite::PosixFileApi api_{scratch_.mount_table()};
  StringOutput out_;
  cli::SummaryPrinter printer_{out_, cli::OutputForm::kJsonLines};
};

TEST_F(UncReportTest, FolderLineChartAndMetricsLandOnTheServingShare) {
  cli::RunReport report = Report(R"(\\FileServer\Data\sub\chart.svg)",
                                 "//fileserver/DATA/sub/run.prom");

  ASSERT_EQ(report.OpenPlot(), "");
  ASSERT_EQ(report.OpenMetrics(), "");
  netwrite::WriteRun(report, api_).Run(kShare);
  EXPECT_EQ(report.Finish(), "");
  EXPECT_EQ(report.WriteMetrics(false, 0), "");

  EXPECT_GT(fs::file_size(scratch_.share() + "/sub/chart.svg"), 0u);
  EXPECT_GT(fs::file_size(scratch_.share() + "/sub/run.prom"), 0u);
  // The facts of the scratch folder itself, which the share's name stands
  // for; the machine's table serves no such share, and would tell none.
  const netwrite::FolderContext served =
      netwrite::DescribeFolder(api_, scratch_.share() + "/");
  ASSERT_TRUE(served.file_system);
  ASSERT_TRUE(served.mount_source);
  const std::string context = ContextLine(out_.text);
  EXPECT_NE(context.find("\"file_system\": \"" + *served.file_system + "\""),
            std::string::npos)
      << context;
  EXPECT_NE(context.find("\"mount_source\": \"" + *served.mount_source + "\""),
            std::string::npos)
      << context;
}

TEST_F(UncReportTest, ChartOnTheShareMayNotTakeATestFilesName) {
  cli::RunReport report = Report(R"(\\FileServer\Data\zeltest1.txt)", "");

  EXPECT_EQ(report.OpenPlot(), "it is one of the test files of this run");
  EXPECT_FALSE(fs::exists(scratch_.share() + "/zeltest1.txt"));
}

}  // namespace
