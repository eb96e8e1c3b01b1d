// How the summary, the write times and the chart come out: the printer's
// additions, the JSON summary object, the report's lines and times, and the
// SVG text rules.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/printer.h"
#include "cli/run_report.h"
#include "cli/summary_format.h"
#include "cli/summary_printer.h"
#include "cli/svg_plot.h"
#include "netwrite/limit_run.h"
#include "netwrite/run_tally.h"
#include "netwrite/write_run.h"
#include "tests/netwrite/fake_file_api.h"

namespace {

using netwrite_test::FakeFileApi;
using std::chrono::nanoseconds;

// The system's own codes for a full disk and for an invalid argument, which
// the summaries' hints know.
#ifdef _WIN32
constexpr std::int32_t kDiskFullCode = 112;
constexpr std::int32_t kInvalidArgumentCode = 87;
#else
constexpr std::int32_t kDiskFullCode = 28;
constexpr std::int32_t kInvalidArgumentCode = 22;
#endif

// A code's digits as a summary line writes them.
std::u16string CodeText(std::int32_t code) {
  const std::string digits = std::to_string(code);
  return std::u16string(digits.begin(), digits.end());
}

// The lines as the printer hands them over.
struct StringOutput : cli::LineOutput {
  void Put(std::string_view lines) override { text += lines; }
  std::string text;
};

TEST(ElapsedTest, OnlyTheTimedJsonLinesCarryIt) {
  StringOutput out;
  cli::SummaryPrinter sink(out, cli::OutputForm::kJsonLines);
  sink.AddTimedLog(u"Block written.", true, false, nanoseconds(1234567));
  sink.AddLog(u"Writing block (1024)", true, false);
  sink.AddTimedLog(u"Block written.", true, false, nanoseconds(999));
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
  sink.AddTimedLog(u"Block written.", true, false, nanoseconds(5000));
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

TEST_P(SummaryFormTest, PrintedInTheForm) {
  StringOutput out;
  cli::SummaryPrinter sink(out, GetParam().form);
  sink.AddSummary(u"Summary: x", GetParam().failed, "{\"summary\": {}}");
  EXPECT_EQ(out.text, GetParam().printed);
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
std::string JsonRun(FakeFileApi& api, netwrite::TestKind test, bool quiet,
                    std::vector<netwrite::FileTally>* files = nullptr) {
  StringOutput out;
  cli::SummaryPrinter sink(out, cli::OutputForm::kJsonLines);
  cli::ReportOptions options;
  options.test = test;
  options.folder = u"f";
  options.quiet = quiet;
  cli::RunReport report(sink, api, options);
  if (test == netwrite::TestKind::kWrite) {
    netwrite::WriteRun(report, api).Run(u"f");
  } else {
    netwrite::LimitRun(report, api).Run(u"f");
  }
  if (files) *files = report.tally().files();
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
  std::vector<netwrite::FileTally> files;
  const std::vector<std::string> lines =
      LinesOf(JsonRun(api, netwrite::TestKind::kWrite, false, &files));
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
  for (const netwrite::FileTally& file : files) {
    ASSERT_EQ(file.blocks.size(), 5u);
    EXPECT_FALSE(file.blocks[2].written);
    for (const netwrite::BlockOutcome& block : file.blocks) {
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
  options.test = netwrite::TestKind::kLimit;
  options.quiet = true;
  cli::RunReport report(sink, api, options);
  netwrite::LimitRun(report, api).Run(u"f");
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(report.tally().verdict(), netwrite::Verdict::kFailed);
  EXPECT_EQ(report.tally().files().size(), 2u);
}

// A failed close: its error line comes after the last block, the file's
// summary names its code, and the run counts as one that logged an error.
TEST(ReportTest, FailedCloseIsAnErrorLineAndInTheSummary) {
  FakeFileApi api;
  api.check_buffers = false;
  api.on_close =
      [](const std::string& name) -> std::optional<netwrite::StepResult> {
    if (name.find("zeltest0") == std::string::npos) return std::nullopt;
    return netwrite::StepResult{false, 5};
  };
  StringOutput out;
  cli::SummaryPrinter sink(out, cli::OutputForm::kJsonLines);
  cli::ReportOptions options;
  options.test = netwrite::TestKind::kLimit;
  options.folder = u"f";
  cli::RunReport report(sink, api, options);
  netwrite::LimitRun(report, api).Run(u"f");
  ASSERT_EQ(report.Finish(), "");
  EXPECT_EQ(report.tally().verdict(), netwrite::Verdict::kFailed);
  const std::vector<std::string> lines = LinesOf(out.text);
  // A blank line, the creation's two lines and two lines per block.
  constexpr std::size_t kFileLines = 3 + 2 * 2048;
  // Then the two summaries, the object that says where the test ran and the
  // run's result.
  ASSERT_EQ(lines.size(), 2 * kFileLines + 1 + 2 + 1 + 1);
  const std::string context = lines[lines.size() - 2];
  EXPECT_EQ(context.rfind("{\"context\": {\"folder\": \"f\"", 0), 0u)
      << context;
  EXPECT_EQ(lines.back().rfind("{\"result\": {\"test\": \"limit\", \"folder\": "
                               "\"f\", \"run_id\": null, \"started\": \"",
                               0),
            0u)
      << lines.back();
  EXPECT_NE(
      lines.back().find(", \"verdict\": \"failed\", \"exit_status\": 1}}"),
      std::string::npos)
      << lines.back();
  EXPECT_EQ(lines[kFileLines - 1].rfind("{\"text\": \"Block written.\"", 0),
            0u);
  EXPECT_EQ(lines[kFileLines],
            "{\"text\": \"Error 5: Access is denied\", \"indented\": true, "
            "\"error\": true}");
  EXPECT_NE(lines[lines.size() - 4].find("\"file\": \"zeltest0.txt\""),
            std::string::npos);
  const auto ends_with = [](const std::string& line, const std::string& end) {
    return line.size() >= end.size() &&
           line.compare(line.size() - end.size(), end.size(), end) == 0;
  };
  EXPECT_TRUE(ends_with(lines[lines.size() - 4],
                        ", \"close_error\": 5, \"verdict\": \"failed\"}}"))
      << lines[lines.size() - 4];
  EXPECT_TRUE(ends_with(lines[lines.size() - 3],
                        ", \"close_error\": null, \"verdict\": \"passed\"}}"))
      << lines[lines.size() - 3];
}

// A write test's file whose first two blocks were written in full and
// whose 2 MiB block was cut short with no error code (a disk filling up),
// and whose size check found another size than the full blocks'.
netwrite::FileTally ThirdBlockCutShort() {
  netwrite::FileTally file;
  file.created = true;
  file.blocks_written = 2;
  file.failed_block = 2097152;
  file.failed_count = 2096128;
  file.error_code = 0;
  file.size_checked = true;
  file.expected = 1049600;
  file.consistent = false;
  return file;
}

TEST(SummaryJsonTest, NamedFieldsOfAFailedBlockAndTheSizeCheck) {
  netwrite::FileTally file = ThirdBlockCutShort();
  file.file_index = 1;
  file.blocks_tried = 5;
  file.largest_written = 1048576;
  file.actual = 3145728;
  FakeFileApi api;
  EXPECT_EQ(cli::SummaryJson(file, netwrite::TestKind::kWrite,
                             u"\\\\srv\\a \"b\"", api),
            "{\"summary\": {\"test\": \"write\", \"folder\": "
            "\"\\\\\\\\srv\\\\a \\\"b\\\"\", \"file\": \"zeltest1.txt\", "
            "\"buffered\": false, \"buffers\": \"heap\", "
            "\"buffer_alignment\": null, \"created\": true, "
            "\"blocks_tried\": 5, "
            "\"blocks_written\": 2, \"largest_written\": 1048576, "
            "\"failed_block\": 2097152, \"failed_count\": 2096128, "
            "\"error_code\": 0, \"error_text\": \"\", \"hint\": null, "
            "\"failed_buffer_aligned\": null, \"expected\": 1049600, "
            "\"actual\": 3145728, \"consistent\": false, "
            "\"size_check_error\": null, \"disappeared\": false, "
            "\"close_error\": null, \"verdict\": \"failed\"}}");
}

TEST(SummaryJsonTest, TheLimitTestHasNoSizeCheckFields) {
  netwrite::FileTally file;
  file.error_code = 2;
  FakeFileApi api;
  EXPECT_EQ(cli::SummaryJson(file, netwrite::TestKind::kLimit, u"f", api),
            "{\"summary\": {\"test\": \"limit\", \"folder\": \"f\", "
            "\"file\": \"zeltest0.txt\", \"buffered\": true, "
            "\"buffers\": \"heap\", \"buffer_alignment\": null, "
            "\"created\": false, \"blocks_tried\": 0, \"blocks_written\": 0, "
            "\"largest_written\": 0, \"failed_block\": null, "
            "\"failed_count\": null, \"error_code\": 2, \"error_text\": "
            "\"The system cannot find the file specified\", \"hint\": null, "
            "\"failed_buffer_aligned\": null, "
            "\"close_error\": null, \"verdict\": \"failed\"}}");
}

// The folder is kept exactly, as in the log's JSON lines: a control
// character and a byte of a name that is no character both as escapes
// that read back to the same UTF-16 units.
TEST(SummaryJsonTest, FolderKeptExactly) {
  netwrite::FileTally file;
  const std::u16string folder =
      std::u16string(u"/mnt/a\\b\x1b\"c") + char16_t(0xDCFF);
  FakeFileApi api;
  const std::string json =
      cli::SummaryJson(file, netwrite::TestKind::kLimit, folder, api);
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
  std::vector<netwrite::FileTally> files;
  JsonRun(api, netwrite::TestKind::kLimit, true, &files);
  const std::string svg =
      cli::SvgPlot(files, netwrite::TestKind::kLimit, u"\\\\srv\\a&b");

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
  netwrite::FileTally not_created;
  const std::string svg =
      cli::SvgPlot({not_created}, netwrite::TestKind::kWrite, u"missing");
  EXPECT_EQ(Count(svg, "<polyline"), 0u);
  EXPECT_NE(svg.find(">4096</text>"), std::string::npos);
  EXPECT_NE(svg.find("zeltest0.txt (buffered), not created"),
            std::string::npos);
}

// A long folder name stays readable: wrapped onto a second line (after a
// separator) when it does not fit one, its middle left out when it does not
// fit two; the whole name is always the text's tooltip.
struct FolderLineCase {
  const char* name;
  std::u16string folder;
  std::vector<std::string> lines;  // as drawn
};
void PrintTo(const FolderLineCase& c, std::ostream* out) { *out << c.name; }

class FolderLineTest : public testing::TestWithParam<FolderLineCase> {};

// The text of each <tspan> of the folder's line, or the one <text>'s.
std::vector<std::string> DrawnFolderLines(const std::string& svg) {
  const std::size_t start = svg.find("Folder: ");
  const std::size_t text_start = svg.rfind("<text", start);
  const std::size_t end = svg.find("</text>", start);
  const std::string text = svg.substr(text_start, end - text_start);
  std::vector<std::string> lines;
  for (std::size_t at = text.find("<tspan"); at != std::string::npos;
       at = text.find("<tspan", at + 1)) {
    const std::size_t from = text.find('>', at) + 1;
    lines.push_back(text.substr(from, text.find("</tspan>", at) - from));
  }
  if (lines.empty()) lines.push_back(text.substr(text.find('>') + 1));
  return lines;
}

TEST_P(FolderLineTest, WholeNameReadable) {
  const std::string svg =
      cli::SvgPlot({}, netwrite::TestKind::kWrite, GetParam().folder);
  EXPECT_EQ(DrawnFolderLines(svg), GetParam().lines);
  const std::string full = "Folder: " + cli::ToUtf8(GetParam().folder);
  if (GetParam().lines.size() > 1) {
    EXPECT_NE(svg.find("<title>" + full + "</title>"), std::string::npos);
  }
}

std::u16string Repeated(const std::u16string& part, int n) {
  std::u16string text;
  for (int i = 0; i < n; ++i) text += part;
  return text;
}
std::string Repeated(const std::string& part, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += part;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderLineTest,
    testing::Values(
        FolderLineCase{"Short", u"\\\\srv\\share", {"Folder: \\\\srv\\share"}},
        // 8 + 92 units: exactly one line.
        FolderLineCase{"FillsOneLine",
                       Repeated(u"abcd", 23),
                       {"Folder: " + Repeated("abcd", 23)}},
        // 8 + 2 + 13 * 10 units: broken after the last separator that
        // fits.
        FolderLineCase{"WrappedAfterASeparator",
                       u"\\\\" + Repeated(u"folder 78\\", 13),
                       {"Folder: \\\\" + Repeated("folder 78\\", 9),
                        Repeated("folder 78\\", 4)}},
        FolderLineCase{"WrappedWithoutASeparator",
                       Repeated(u"x", 150),
                       {"Folder: " + Repeated("x", 92), Repeated("x", 58)}},
        FolderLineCase{"MiddleLeftOut",
                       Repeated(u"x", 150) + Repeated(u"y", 150),
                       {"Folder: " + Repeated("x", 92),
                        "\xE2\x80\xA6" + Repeated("y", 99)}}),
    [](const testing::TestParamInfo<FolderLineCase>& info) {
      return std::string(info.param.name);
    });

// A summary line carries the hint of the build's table after the code's
// text, only for a code that has one.
TEST(SummaryHintTest, AfterTheCodesText) {
  constexpr std::int32_t kFull = kDiskFullCode;
  const std::u16string full = CodeText(kFull);
  netwrite::FileTally file;
  file.file_index = 1;
  file.created = true;
  file.failed_block = 4096;
  file.failed_count = -1;
  file.error_code = kFull;
  FakeFileApi api;
  api.messages[kFull] = "No room";
  api.messages[9999] = "No room";
  EXPECT_EQ(cli::SummaryLine(file, netwrite::TestKind::kLimit, api),
            u"Summary: zeltest1.txt (unbuffered): no block written in full; "
            u"first failed block 4096 bytes (BytesWritten: -1), error " +
                full + u": No room (the disk of the share is full)");
  EXPECT_NE(cli::SummaryJson(file, netwrite::TestKind::kLimit, u"f", api)
                .find("\"hint\": \"the disk of the share is full\""),
            std::string::npos);
  file.error_code = 9999;
  EXPECT_EQ(cli::SummaryLine(file, netwrite::TestKind::kLimit, api),
            u"Summary: zeltest1.txt (unbuffered): no block written in full; "
            u"first failed block 4096 bytes (BytesWritten: -1), error 9999: "
            u"No room");
}

// A limit run from aligned buffers on a folder that takes unbuffered writes
// only in multiples of 4096 bytes: the mode names the buffers, and the hint,
// from the events' buffer addresses and the folder's facts, blames the size;
// the JSON says the same.
TEST(SummaryHintTest, AlignedBuffersRefusedForTheSize) {
  constexpr std::int32_t kInvalid = kInvalidArgumentCode;
  const std::u16string invalid = CodeText(kInvalid);
  FakeFileApi api;
  api.dio_memory_alignment = 512;
  bool unbuffered = false;
  api.on_create = [&](const std::string&, bool no_buffering) {
    unbuffered = no_buffering;
    return std::optional<netwrite::OpenResult>();
  };
  api.on_write = [&](std::int32_t n) -> std::optional<netwrite::WriteResult> {
    if (unbuffered && n % 4096 != 0) return netwrite::WriteResult{-1, kInvalid};
    return std::nullopt;
  };
  netwrite::RunTally tally;
  netwrite::LimitRun(tally, api, netwrite::BlockBuffers::kAligned).Run(u"f");
  netwrite::FolderContext folder;
  folder.dio_memory_alignment = 512;
  folder.dio_offset_alignment = 4096;
  ASSERT_EQ(tally.files().size(), 2u);
  const netwrite::FileTally& file = tally.files()[1];

  EXPECT_EQ(cli::SummaryLine(file, netwrite::TestKind::kLimit, api, folder),
            u"Summary: zeltest1.txt (unbuffered, buffers aligned to 512 "
            u"bytes): no block written in full; first failed block 512 bytes "
            u"(BytesWritten: -1), error " +
                invalid +
                u" (the buffer was aligned as the file system requires, so "
                u"the block was refused for its size: the file system takes "
                u"unbuffered writes only in multiples of 4096 bytes)");
  const std::string json =
      cli::SummaryJson(file, netwrite::TestKind::kLimit, u"f", api, folder);
  EXPECT_NE(json.find(R"("buffers": "aligned", "buffer_alignment": 512)"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("failed_buffer_aligned": true)"), std::string::npos)
      << json;
  EXPECT_NE(cli::SvgPlot(tally.files(), netwrite::TestKind::kLimit, u"f",
                         tally.buffers())
                .find("<title>Limit test, aligned buffers: "),
            std::string::npos);
}

// More bytes in the file than the blocks written in full: the summary says
// whether they are what the failed block wrote before it stopped.
TEST(SummaryHintTest, ExtraBytesOfABlockWrittenInPart) {
  netwrite::FileTally file = ThirdBlockCutShort();
  file.actual = 1049600 + 2096128;
  FakeFileApi api;
  const std::u16string head =
      u"Summary: zeltest0.txt (buffered): 2 of 5 blocks written in full; "
      u"first failed block 2097152 bytes (short write: 2096128 of 2097152 "
      u"bytes, no error code); file size inconsistent: expected 1049600, ";
  EXPECT_EQ(cli::SummaryLine(file, netwrite::TestKind::kWrite, api),
            head +
                u"actual 3145728; the 2096128 bytes more are the part of "
                u"the 2097152-byte block that was written");
  file.actual = 1049600 + 1000;
  EXPECT_EQ(cli::SummaryLine(file, netwrite::TestKind::kWrite, api),
            head +
                u"actual 1050600; the 1000 bytes more are not the part of "
                u"a block written in part");
  file.actual = 1000;  // fewer bytes: nothing to explain with a block
  EXPECT_EQ(cli::SummaryLine(file, netwrite::TestKind::kWrite, api),
            head + u"actual 1000");
}

}  // namespace
