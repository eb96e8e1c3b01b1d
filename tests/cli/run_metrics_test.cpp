// A run's metrics file, from the tally of its events: every series the
// alert rules read, with the verdicts as numbers and labels.
#include "cli/run_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

using netwrite::RunEvent;
using netwrite::TestKind;

constexpr std::int32_t kBlock = 1048576;

netwrite::RunTally TallyOf(const std::vector<RunEvent>& events) {
  netwrite::RunTally tally;
  for (const RunEvent& event : events) tally.OnEvent(event);
  return tally;
}

// A file's turn up to its close: created, one block written as told.
std::vector<RunEvent> Turn(int index, std::int32_t count,
                           std::int32_t error_code) {
  const netwrite::FileHandle handle = 10 + index;
  return {netwrite::TurnStart{index, index == 0, "/f/zeltest.txt"},
          netwrite::Creation{index, handle, true, 0, false},
          netwrite::BlockStart{kBlock, 0},
          netwrite::BlockEnd{kBlock, 0, count, error_code, false, {}}};
}

std::vector<RunEvent> Joined(std::vector<std::vector<RunEvent>> parts) {
  std::vector<RunEvent> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

cli::RunEnd EndOf(TestKind test, bool timed_out, int exit_status) {
  cli::RunEnd end;
  end.test = test;
  end.folder = u"\\\\srv\\share";
  end.timed_out = timed_out;
  end.duration = std::chrono::milliseconds(1500);
  end.ended = netwrite::SystemTime(std::chrono::seconds(1797400000));
  end.exit_status = exit_status;
  return end;
}

// Verify: file 0 read back with bytes zeroed from offset 100; file 1 could
// not be created (error 13).
TEST(RunMetricsTest, VerifyRunWithLostDataAndARefusedCreation) {
  netwrite::ReadBackFinding lost;
  lost.verified_bytes = kBlock;
  lost.bad_units = 3;
  lost.first_bad_offset = 100;
  lost.bad_kind = netwrite::UnitKind::kZeroed;
  const netwrite::RunTally tally = TallyOf(Joined({
      {netwrite::RunStarted{TestKind::kVerify, 7, {}}},
      Turn(0, kBlock, 0),
      {netwrite::FileFlushed{{true, 0}, {}},
       netwrite::FileClosed{{true, 0}, {}}, netwrite::ReadBackStarted{},
       netwrite::ReadBackOpened{{20, 0, true}, {}},
       netwrite::ReadBackDone{kBlock, true, 0, {}},
       netwrite::ReadBackCompared{kBlock, lost},
       netwrite::TurnStart{1, false, "/f/zeltest1.txt"},
       netwrite::Creation{1, netwrite::kInvalidHandle, false, 13, false},
       netwrite::RunEnded{}},
  }));
  const std::string labels0 =
      "test=\"verify\",folder=\"\\\\\\\\srv\\\\share\",file=\"zeltest0.txt\","
      "buffered=\"true\"";
  const std::string labels1 =
      "test=\"verify\",folder=\"\\\\\\\\srv\\\\share\",file=\"zeltest1.txt\","
      "buffered=\"false\"";
  const std::string run = "test=\"verify\",folder=\"\\\\\\\\srv\\\\share\"";
  const std::string text =
      cli::RunMetrics(tally, EndOf(TestKind::kVerify, false, 1));
  const std::vector<std::string> expected_samples = {
      "zelnettest_verdict{" + labels0 + ",verdict=\"lost\"} 2\n",
      "zelnettest_verdict{" + labels1 + ",verdict=\"failed\"} 1\n",
      "zelnettest_written_bytes{" + labels0 + "} 1048576\n",
      "zelnettest_written_bytes{" + labels1 + "} 0\n",
      "zelnettest_verified_bytes{" + labels0 + "} 1048576\n",
      "zelnettest_verified_bytes{" + labels1 + "} 0\n",
      "zelnettest_bad_units{" + labels0 + "} 3\n",
      "zelnettest_first_bad_offset_bytes{" + labels0 + "} 100\n",
      "zelnettest_step_error_code{" + labels1 + ",step=\"create\"} 13\n",
      "zelnettest_run_verdict{" + run + ",verdict=\"lost\"} 2\n",
      "zelnettest_run_duration_seconds{" + run + "} 1.5\n",
      "zelnettest_run_end_timestamp_seconds{" + run + "} 1797400000\n",
      "zelnettest_run_exit_status{" + run + "} 1\n",
  };
  for (const std::string& sample : expected_samples) {
    EXPECT_NE(text.find(sample), std::string::npos) << sample << "in\n" << text;
  }
  // Only what happened: no first bad byte for the file never read back, no
  // step error of a step that went through, no limit figure.
  EXPECT_EQ(text.find("zelnettest_first_bad_offset_bytes{" + labels1),
            std::string::npos);
  EXPECT_EQ(text.find("step=\"flush\""), std::string::npos);
  EXPECT_EQ(text.find("zelnettest_bad_units{" + labels1), std::string::npos);
  EXPECT_EQ(text.find("zelnettest_largest_block_bytes"), std::string::npos);
}

// Every family once, introduced by its help and type before its samples.
TEST(RunMetricsTest, EachFamilyHasHelpAndTypeBeforeItsSamples) {
  const netwrite::RunTally tally =
      TallyOf(Joined({{netwrite::RunStarted{TestKind::kLimit, 0, {}}},
                      Turn(0, kBlock, 0),
                      Turn(1, -1, 22)}));
  const std::string text =
      cli::RunMetrics(tally, EndOf(TestKind::kLimit, false, 1));
  std::string family;
  std::vector<std::string> seen;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("# HELP ", 0) == 0) {
      family = line.substr(7, line.find(' ', 7) - 7);
      EXPECT_EQ(std::count(seen.begin(), seen.end(), family), 0) << family;
      seen.push_back(family);
    } else if (line.rfind("# TYPE ", 0) == 0) {
      EXPECT_EQ(line, "# TYPE " + family + " gauge");
    } else {
      EXPECT_EQ(line.rfind(family + "{", 0), 0u) << line;
    }
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "zelnettest_verdict", "zelnettest_written_bytes",
                "zelnettest_largest_block_bytes", "zelnettest_step_error_code",
                "zelnettest_run_verdict", "zelnettest_run_duration_seconds",
                "zelnettest_run_end_timestamp_seconds",
                "zelnettest_run_exit_status"}));
}

struct TimeoutCase {
  const char* name;
  std::vector<RunEvent> events;
  const char* file0;
  const char* file1;
};

// A timeout: the file whose turn it cut short is timed_out, a file never
// reached untested, a finished one keeps its verdict; the run is timed_out
// whatever its files came to.
TEST(RunMetricsTest, TimeoutMarksTheFileItCutShort) {
  const TimeoutCase cases[] = {
      {"in the first block",
       Joined({{netwrite::RunStarted{TestKind::kLimit, 0, {}}},
               {netwrite::TurnStart{0, true, "/f/zeltest0.txt"}}}),
       "timed_out", "untested"},
      {"in the second file",
       Joined({{netwrite::RunStarted{TestKind::kLimit, 0, {}}},
               Turn(0, kBlock, 0),
               {netwrite::FileClosed{{true, 0}, {}}},
               {netwrite::TurnStart{1, false, "/f/zeltest1.txt"}}}),
       "passed", "timed_out"},
      {"before the run began", {}, "untested", "untested"},
  };
  for (const TimeoutCase& c : cases) {
    const std::string text =
        cli::RunMetrics(TallyOf(c.events), EndOf(TestKind::kLimit, true, 5));
    const std::string prefix =
        "zelnettest_verdict{test=\"limit\",folder=\"\\\\\\\\srv\\\\share\",";
    const std::pair<const char*, std::string> files[] = {
        {"file=\"zeltest0.txt\",buffered=\"true\",", c.file0},
        {"file=\"zeltest1.txt\",buffered=\"false\",", c.file1}};
    for (const auto& [labels, verdict] : files) {
      EXPECT_NE(text.find(prefix + labels + "verdict=\"" + verdict + "\"}"),
                std::string::npos)
          << c.name << "\n"
          << text;
    }
    EXPECT_NE(
        text.find("zelnettest_run_verdict{test=\"limit\",folder=\"\\\\\\\\"
                  "srv\\\\share\",verdict=\"timed_out\"} 4\n"),
        std::string::npos)
        << c.name;
    EXPECT_NE(text.find("zelnettest_run_exit_status{test=\"limit\",folder=\""
                        "\\\\\\\\srv\\\\share\"} 5\n"),
              std::string::npos)
        << c.name;
  }
}

// The folder label as the text forms show the folder: a line feed and an
// ESC as \xNN, a byte that is no character as \xNN of the byte, then the
// format's own escapes for backslash and quotation mark.
TEST(RunMetricsTest, FolderLabelIsTheShownFolderEscaped) {
  cli::RunEnd end = EndOf(TestKind::kWrite, false, 0);
  end.folder = u"/mnt/a\"b\\c\nd\x1B\xDCFF";
  const std::string text = cli::RunMetrics(netwrite::RunTally(), end);
  EXPECT_NE(text.find("folder=\"/mnt/a\\\"b\\\\c\\\\x0Ad\\\\x1B\\\\xFF\""),
            std::string::npos)
      << text;
}

}  // namespace
