// How the summary, the write times and the chart come out: the printer's
// additions, the JSON summary object, the report's lines and times, and the
// SVG text rules.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "cli/printer.h"
#include "cli/run_report.h"
#include "cli/run_summary.h"
#include "cli/summary_format.h"
#include "cli/summary_printer.h"
#include "cli/svg_plot.h"
#include "netwrite/limit_run.h"
#include "netwrite/write_run.h"
#include "tests/netwrite/fake_file_api.h"

namespace {

using netwrite_test::FakeFileApi;
using std::chrono::nanoseconds;

// The lines as the printer hands them over.
struct StringOutput : cli::LineOutput {
  void Put(std::string_view lines) override { text += lines; }
  std::string text;
};

TEST(ElapsedTest, OnlyTheNextJsonLineCarriesIt) {
  StringOutput out;
  cli::SummaryPrinter sink(out, cli::OutputForm::kJsonLines);
  sink.SetNextElapsed(nanoseconds(1234567));
  sink.AddLog(u"Block written.", true, false);
  sink.AddLog(u"Writing block (1024)", true, false);
  sink.SetNextElapsed(nanoseconds(999));
  sink.AddLog(u"Block written.", true, false);
  EXPECT_EQ(out.text,
            "{\"text\": \"Block written.\", \"indented\": true, \"error\": "
            "false, \"elapsed_us\": 1234.567}\n"
            "{\"text\": \"Writing block (1024)\", \"indented\": true, "
            "\"error\": false}\n"
            "{\"text\": \"Block written.\", \"indented\": true, \"error\": "
            "false, \"elapsed_us\": 0.999}\n");
}

TEST(ElapsedTest, TextFormsShowNoTimes) {
  StringOutput out;
  cli::SummaryPrinter sink(out, cli::OutputForm::kPlain);
  sink.SetNextElapsed(nanoseconds(5000));
  sink.AddLog(u"Block written.", true, false);
  EXPECT_EQ(out.text, "    Block written.\n");
}

struct SummaryFormCase {
  const char* name;
  cli::OutputForm form;
  bool failed;
  std::string printed;
};
// Shown in the test list and in failure messages.
void PrintTo(const SummaryFormCase& c, std::ostream* out) { *out << c.name; }

class SummaryFormTest : public testing::TestWithParam<SummaryFormCase> {};

// A summary line is no log line: it never makes the run count as failed.
TEST_P(SummaryFormTest, PrintedInTheFormAndNeverAnErrorLine) {
  StringOutput out;
  cli::SummaryPrinter sink(out, GetParam().form);
  sink.AddSummary(u"Summary: x", GetParam().failed, "{\"summary\": {}}");
  EXPECT_EQ(out.text, GetParam().printed);
  EXPECT_FALSE(sink.logged_error());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SummaryFormTest,
    testing::Values(SummaryFormCase{"Plain", cli::OutputForm::kPlain, true,
                                    "Summary: x\n"},
                    SummaryFormCase{"ColourFailed", cli::OutputForm::kColour,
                                    true, "\x1b[31mSummary: x\x1b[0m\n"},
                    SummaryFormCase{"ColourClean", cli::OutputForm::kColour,
                                    false, "Summary: x\n"},
                    SummaryFormCase{"Json", cli::OutputForm::kJsonLines, true,
                                    "{\"summary\": {}}\n"}),
    [](const testing::TestParamInfo<SummaryFormCase>& info) {
      return std::string(info.param.name);
    });

// Runs a test on the fake with the log printed as JSON lines.
std::string JsonRun(FakeFileApi& api, cli::TestKind test, bool quiet,
                    std::vector<cli::FileSummary>* files = nullptr) {
  StringOutput out;
  cli::SummaryPrinter sink(out, cli::OutputForm::kJsonLines);
  cli::ReportOptions options;
  options.test = test;
  options.folder = u"f";
  options.json = true;
  options.quiet = quiet;
  cli::RunReport report(sink, api, options);
  if (test == cli::TestKind::kWrite) {
    netwrite::WriteRun(report.events(), api).Run(u"f");
  } else {
    netwrite::LimitRun(report.events(), api).Run(u"f");
  }
  if (files) *files = report.files();
  return out.text;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The write call's time goes with the line that judges the block, also when
// the write raised and an error line came first; no other line has one.
TEST(ReportTest, EveryOutcomeLineAndNoOtherCarriesTheWriteTime) {
  FakeFileApi api;
  api.check_buffers = false;
  api.on_write = [](std::int32_t n) -> std::optional<netwrite::WriteResult> {
    if (n == 2097152) throw std::runtime_error("gone");
    return std::nullopt;
  };
  std::vector<cli::FileSummary> files;
  const std::vector<std::string> lines =
      LinesOf(JsonRun(api, cli::TestKind::kWrite, false, &files));
  int timed = 0;
  for (const std::string& line : lines) {
    const bool outcome =
        line.rfind("{\"text\": \"Block written.\"", 0) == 0 ||
        line.rfind("{\"text\": \"Block write failed.  BytesWritten: ", 0) == 0;
    const bool has_time = line.find(", \"elapsed_us\": ") != std::string::npos;
    EXPECT_EQ(has_time, outcome) << line;
    timed += has_time;
  }
  EXPECT_EQ(timed, 10);
  ASSERT_EQ(files.size(), 2u);
  for (const cli::FileSummary& file : files) {
    ASSERT_EQ(file.blocks.size(), 5u);
    EXPECT_FALSE(file.blocks[2].written);
    for (const cli::BlockOutcome& block : file.blocks) {
      EXPECT_TRUE(block.elapsed.has_value()) << block.size;
    }
  }
}

TEST(ReportTest, QuietKeepsTheLogBackButStillSeesTheErrors) {
  FakeFileApi api;
  api.on_create = [](const std::string&, bool) {
    return std::optional<netwrite::OpenResult>({netwrite::kInvalidHandle, 2});
  };
  StringOutput out;
  cli::SummaryPrinter sink(out, cli::OutputForm::kPlain);
  cli::ReportOptions options;
  options.test = cli::TestKind::kLimit;
  options.quiet = true;
  cli::RunReport report(sink, api, options);
  netwrite::LimitRun(report.events(), api).Run(u"f");
  EXPECT_EQ(out.text, "");
  EXPECT_TRUE(report.logged_error());
  EXPECT_FALSE(sink.logged_error());
  EXPECT_EQ(report.files().size(), 2u);
}

TEST(SummaryJsonTest, NamedFieldsOfAFailedBlockAndTheSizeCheck) {
  cli::FileSummary file;
  file.file_index = 1;
  file.created = true;
  file.blocks_tried = 5;
  file.blocks_written = 2;
  file.largest_written = 1048576;
  file.failed_block = 2097152;
  file.failed_count = 2096128;
  file.error_code = 0;
  file.size_checked = true;
  file.expected = 1049600;
  file.actual = 3145728;
  file.consistent = false;
  EXPECT_EQ(cli::SummaryJson(file, cli::TestKind::kWrite, u"\\\\srv\\a \"b\""),
            "{\"summary\": {\"test\": \"write\", \"folder\": "
            "\"\\\\\\\\srv\\\\a \\\"b\\\"\", \"file\": \"zeltest1.txt\", "
            "\"buffered\": false, \"created\": true, \"blocks_tried\": 5, "
            "\"blocks_written\": 2, \"largest_written\": 1048576, "
            "\"failed_block\": 2097152, \"failed_count\": 2096128, "
            "\"error_code\": 0, \"error_text\": \"\", \"expected\": 1049600, "
            "\"actual\": 3145728, \"consistent\": false, "
            "\"size_check_error\": null}}");
}

TEST(SummaryJsonTest, TheLimitTestHasNoSizeCheckFields) {
  cli::FileSummary file;
  file.error_code = 2;
  file.error_text = u"The system cannot find the file specified";
  EXPECT_EQ(cli::SummaryJson(file, cli::TestKind::kLimit, u"f"),
            "{\"summary\": {\"test\": \"limit\", \"folder\": \"f\", "
            "\"file\": \"zeltest0.txt\", \"buffered\": true, "
            "\"created\": false, \"blocks_tried\": 0, \"blocks_written\": 0, "
            "\"largest_written\": 0, \"failed_block\": null, "
            "\"failed_count\": null, \"error_code\": 2, \"error_text\": "
            "\"The system cannot find the file specified\"}}");
}

// The folder is kept exactly, as in the log's JSON lines: a control
// character and a byte of a name that is no character both as escapes
// that read back to the same UTF-16 units.
TEST(SummaryJsonTest, FolderKeptExactly) {
  cli::FileSummary file;
  const std::u16string folder =
      std::u16string(u"/mnt/a\\b\x1b\"c") + char16_t(0xDCFF);
  const std::string json =
      cli::SummaryJson(file, cli::TestKind::kLimit, folder);
  EXPECT_NE(json.find("\"folder\": \"/mnt/a\\\\b\\u001b\\\"c\\udcff\""),
            std::string::npos)
      << json;
}

struct XmlCase {
  const char* name;
  std::u16string text;
  std::string xml;
};
// Shown in the test list and in failure messages.
void PrintTo(const XmlCase& c, std::ostream* out) { *out << c.name; }

class XmlTextTest : public testing::TestWithParam<XmlCase> {};

TEST_P(XmlTextTest, OnlyWhatXmlCanHold) {
  EXPECT_EQ(cli::XmlText(GetParam().text), GetParam().xml);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlTextTest,
    testing::Values(
        XmlCase{"Markup", u"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
        XmlCase{"BackslashesStay", u"\\\\srv\\share", "\\\\srv\\share"},
        XmlCase{"ControlCharacters", u"a\x1b[2Jb\nc\x7f\x85",
                "a\\x1B[2Jb\\x0Ac\\x7F\\x85"},
        XmlCase{"RawByteOfAName", std::u16string(u"x") + char16_t(0xDCFF),
                "x\\xFF"},
        XmlCase{"OtherLoneSurrogate", std::u16string(1, char16_t(0xD800)),
                "\xEF\xBF\xBD"},
        XmlCase{"NoCharacter", std::u16string(1, char16_t(0xFFFE)),
                "\xEF\xBF\xBD"},
        XmlCase{"PairAndAccent", u"\u00fc\U0001F600",
                "\xC3\xBC\xF0\x9F\x98\x80"}),
    [](const testing::TestParamInfo<XmlCase>& info) {
      return std::string(info.param.name);
    });

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// A refused unbuffered file: one line for the buffered file's blocks, a red
// cross for the refused block, labelled with its size and code; the axes
// name their units.
TEST(SvgPlotTest, SeriesFailuresAndLabelledAxes) {
  FakeFileApi api;
  api.check_buffers = false;
  bool unbuffered = false;
  api.on_create = [&](const std::string&, bool no_buffering) {
    unbuffered = no_buffering;
    return std::optional<netwrite::OpenResult>();
  };
  api.on_write = [&](std::int32_t) -> std::optional<netwrite::WriteResult> {
    if (unbuffered) return netwrite::WriteResult{-1, 87};
    return std::nullopt;
  };
  std::vector<cli::FileSummary> files;
  JsonRun(api, cli::TestKind::kLimit, true, &files);
  const std::string svg =
      cli::SvgPlot(files, cli::TestKind::kLimit, u"\\\\srv\\a&b");

  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0),
            0u);
  EXPECT_NE(svg.find("Folder: \\\\srv\\a&amp;b"), std::string::npos);
  EXPECT_NE(svg.find(">Block size (KiB)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Write time (logarithmic)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Throughput (MiB/s)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">1024</text>"), std::string::npos);  // the last size
  // Both panels draw the buffered file; the unbuffered one wrote nothing.
  EXPECT_EQ(Count(svg, "<polyline"), 2u);
  EXPECT_EQ(Count(svg, "stroke=\"#d62728\""), 2u * 2u);  // legend + failure
  EXPECT_NE(svg.find("zeltest1.txt: 512-byte block failed, error 87"),
            std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

// Nothing to draw still gives a complete chart with its axes.
TEST(SvgPlotTest, NoBlockAtAll) {
  cli::FileSummary not_created;
  const std::string svg =
      cli::SvgPlot({not_created}, cli::TestKind::kWrite, u"missing");
  EXPECT_EQ(Count(svg, "<polyline"), 0u);
  EXPECT_NE(svg.find(">4096</text>"), std::string::npos);
  EXPECT_NE(svg.find("zeltest0.txt (buffered), not created"),
            std::string::npos);
}

}  // namespace
