// Each run once for every N, with the N-th fallible file call failing: no
// failure may end a run, leak a handle or break the form of the log.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_file_api.h"
#include "netwrite/limit_run.h"
#include "netwrite/write_run.h"
#include "recording_sink.h"

namespace netwrite_test {
namespace {

using netwrite::OpenResult;
using netwrite::SizeResult;
using netwrite::WriteResult;

// A fake whose N-th create, write, open or size query fails.
class FailAtCall : public FakeFileApi {
 public:
  explicit FailAtCall(int fail_at) : fail_at_(fail_at) {
    on_create = [this](const std::string&, bool) -> std::optional<OpenResult> {
      if (!Fails()) return std::nullopt;
      return OpenResult{netwrite::kInvalidHandle, 5};
    };
    on_write = [this](std::int32_t) -> std::optional<WriteResult> {
      if (!Fails()) return std::nullopt;
      return WriteResult{-1, 112};
    };
    on_open_read = [this](const std::string&) -> std::optional<OpenResult> {
      if (!Fails()) return std::nullopt;
      return OpenResult{netwrite::kInvalidHandle, 32};
    };
    on_size = [this]() -> std::optional<SizeResult> {
      if (!Fails()) return std::nullopt;
      return SizeResult{false, 0, 5};
    };
  }
  int calls_seen() const { return count_; }

  // The sweep runs thousands of blocks of up to 1 MiB; their content is no
  // concern of it, so they are neither zero-filled nor checked.
  std::unique_ptr<std::byte[]> AllocateBlock(std::int32_t n) override {
    check_buffers = false;
    return std::unique_ptr<std::byte[]>(new std::byte[n]);
  }

 private:
  bool Fails() { return ++count_ == fail_at_; }
  int fail_at_;
  int count_ = 0;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The rules every log holds, whatever failed.
void ExpectWellFormed(const std::vector<Line>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    SCOPED_TRACE(testing::Message() << "line " << i << ": " << line);
    if (line.error) EXPECT_TRUE(line.indented);
    if (!line.indented) {
      EXPECT_TRUE(line.text.empty() || StartsWith(line.text, "Creating ") ||
                  line.text == "Comparing file size");
    }
    if (StartsWith(line.text, "Invalid file handle returned: ") ||
        StartsWith(line.text, "Block write failed.  BytesWritten: ")) {
      ASSERT_LT(i + 1, lines.size());
      EXPECT_TRUE(lines[i + 1].error &&
                  StartsWith(lines[i + 1].text, "Error "));
    }
  }
}

int Count(const std::vector<Line>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(
      lines.begin(), lines.end(),
      [&](const Line& line) { return StartsWith(line.text, prefix); }));
}

bool AnyRed(const std::vector<Line>& lines) {
  return std::any_of(lines.begin(), lines.end(),
                     [](const Line& line) { return line.error; });
}

// How many fallible calls a run makes when nothing fails.
template <typename RunFn>
int CallsOfCleanRun(RunFn run) {
  FailAtCall api(0);
  RecordingSink sink;
  run(sink, api);
  return api.calls_seen();
}

// Runs with call n failing and checks what holds after any failure: the run
// ends normally, says so in red, keeps the log's form, closes what it
// opened and turns to both files. Returns the log.
template <typename RunFn>
std::vector<Line> RunFailingCall(RunFn run, int n, int size_checks) {
  FailAtCall api(n);
  RecordingSink sink;
  EXPECT_NO_THROW(run(sink, api));
  ExpectWellFormed(sink.lines);
  EXPECT_TRUE(AnyRed(sink.lines));
  EXPECT_TRUE(api.open_files.empty());
  EXPECT_EQ(Count(sink.lines, "Creating "), 2);
  EXPECT_EQ(Count(sink.lines, "Comparing file size"), size_checks);
  return sink.lines;
}

TEST(FaultSweepTest, WriteTestGoesOnAfterAnyFailure) {
  const auto run = [](RecordingSink& sink, FakeFileApi& api) {
    netwrite::RunWriteTest(u"d", sink, api);
  };
  const int calls = CallsOfCleanRun(run);
  ASSERT_EQ(calls, 2 * (1 + 5 + 2));  // create, five writes, open, size
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(testing::Message() << "failing call " << n);
    RunFailingCall(run, n, 2);
  }
}

TEST(FaultSweepTest, LimitTestStopsOnlyTheFailedFilesLoop) {
  const auto run = [](RecordingSink& sink, FakeFileApi& api) {
    netwrite::RunLimitTest(u"d", sink, api);
  };
  const int calls = CallsOfCleanRun(run);
  ASSERT_EQ(calls, 2 * (1 + 2048));
  // Failing the first or last call of a file, or any block in between.
  for (const int n : {1, 2, 3, 1000, 2049, 2050, 2051, 3000, 4098}) {
    SCOPED_TRACE(testing::Message() << "failing call " << n);
    const std::vector<Line> lines = RunFailingCall(run, n, 0);
    // The failed block is the last block line of its file.
    const int failed_file_blocks = n <= 2049 ? n - 1 : n - 2050;
    EXPECT_EQ(Count(lines, "Writing block ("), failed_file_blocks + 2048);
  }
}

// Runs with a log that is full from line `full_at` on: the run ends with the
// log's exception, and whatever the run had opened is closed again, also
// when the log fails between a file's creation and "File created.".
template <typename RunFn>
void RunWithLogFullAt(RunFn run, std::size_t full_at) {
  FailAtCall api(0);  // no call fails
  FullAtLineSink sink(full_at);
  EXPECT_THROW(run(sink, api), std::length_error);
  EXPECT_EQ(sink.lines.size(), full_at - 1);
  EXPECT_TRUE(api.open_files.empty());
}

TEST(FaultSweepTest, LogThatFailsAtAnyLineOfAWriteRunLeavesNoFileOpen) {
  const auto run = [](RecordingSink& sink, FakeFileApi& api) {
    netwrite::RunWriteTest(u"d", sink, api);
  };
  for (std::size_t full_at = 1; full_at <= 32; ++full_at) {
    SCOPED_TRACE(testing::Message() << "log full at line " << full_at);
    RunWithLogFullAt(run, full_at);
  }
}

TEST(FaultSweepTest, LogThatFailsInALimitRunLeavesNoFileOpen) {
  const auto run = [](RecordingSink& sink, FakeFileApi& api) {
    netwrite::RunLimitTest(u"d", sink, api);
  };
  // Each file's turn has 3 opening lines and 2 per block: its blank line,
  // creation line, "File created.", first block, a block in the middle and
  // its last line, for both files.
  constexpr std::size_t kFileLines = 3 + 2 * 2048;
  for (const std::size_t full_at :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
        std::size_t{1000}, kFileLines, kFileLines + 2, kFileLines + 3}) {
    SCOPED_TRACE(testing::Message() << "log full at line " << full_at);
    RunWithLogFullAt(run, full_at);
  }
}

}  // namespace
}  // namespace netwrite_test
