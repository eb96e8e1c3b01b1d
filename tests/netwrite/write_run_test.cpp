// The write test on the fake file layer: every branch that logs a line.
#include "netwrite/write_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "expected_logs.h"
#include "fake_file_api.h"
#include "netwrite/exception.h"
#include "recording_sink.h"

namespace netwrite_test {
namespace {

using netwrite::kInvalidHandle;
using netwrite::OpenResult;
using netwrite::SizeResult;
using netwrite::WriteResult;

constexpr std::int64_t kFullFileSize = 10486784;  // 10 MiB and 1 KiB

class WriteTestTest : public testing::Test {
 protected:
  void Run(std::u16string path = u"\\\\srv\\share") {
    netwrite::RunWriteTest(path, sink_, api_);
  }
  // The lines of file index 1 when everything goes through.
  std::vector<Line> Then(std::vector<Line> first) {
    Append(first, WrittenFile(1));
    return first;
  }

  FakeFileApi api_;
  RecordingSink sink_;
};

TEST_F(WriteTestTest, WritesFiveBlocksToEachFileAndFindsTheSizesConsistent) {
  Run();
  std::vector<Line> expected = WrittenFile(0);
  Append(expected, WrittenFile(1));
  EXPECT_EQ(sink_.lines, expected);
  EXPECT_EQ(api_.files.at("\\\\srv\\share\\zeltest0.txt").size, kFullFileSize);
  EXPECT_EQ(api_.files.at("\\\\srv\\share\\zeltest1.txt").size, kFullFileSize);
  EXPECT_TRUE(api_.open_files.empty());
  EXPECT_FALSE(api_.saw_unzeroed_buffer);
  // Buffered first, then unbuffered; each file closed before its size
  // check, which closes its own handle too.
  const std::vector<std::string> calls(api_.calls.begin(),
                                       api_.calls.begin() + 8);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "create \\\\srv\\share\\zeltest0.txt", "write 1024",
                       "write 1048576", "write 2097152", "write 3145728",
                       "write 4194304", "close",
                       "open \\\\srv\\share\\zeltest0.txt"}));
  EXPECT_EQ(api_.calls[8], "close");
  EXPECT_EQ(api_.calls[9], "create \\\\srv\\share\\zeltest1.txt unbuffered");
}

struct CreationFailure {
  netwrite::FileHandle handle;
  std::string report;
  friend void PrintTo(const CreationFailure& c, std::ostream* out) {
    *out << c.report;
  }
};

class CreationFailureTest
    : public WriteTestTest,
      public testing::WithParamInterface<CreationFailure> {};

TEST_P(CreationFailureTest, ReportsHandleAndErrorThenChecksSizeAgainstZero) {
  api_.on_create = [](const std::string& name,
                      bool) -> std::optional<OpenResult> {
    if (name.find("zeltest0") == std::string::npos) return std::nullopt;
    return OpenResult{GetParam().handle, 5};
  };
  Run();
  const std::vector<Line> expected = Then(
      {Blank(), CreationLine(0), Red(GetParam().report),
       Red("Error 5: Access is denied"), Blank(), Head("Comparing file size"),
       Red("Cannot open file \"C:\\\\srv\\share\\zeltest0.txt\". The system "
           "cannot find the file specified")});
  EXPECT_EQ(sink_.lines, expected);
  // Nothing is written to or closed for a file that was not opened.
  EXPECT_EQ(std::count(api_.calls.begin(), api_.calls.end(), "close"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Handles, CreationFailureTest,
    testing::Values(CreationFailure{kInvalidHandle,
                                    "Invalid file handle returned: 4294967295"},
                    CreationFailure{0, "Invalid file handle returned: 0"}));

TEST_F(WriteTestTest, FailedCreationComparesALeftoverFileWithZero) {
  api_.files["\\\\srv\\share\\zeltest0.txt"].size = 4096;
  api_.on_create = [](const std::string& name,
                      bool) -> std::optional<OpenResult> {
    if (name.find("zeltest0") == std::string::npos) return std::nullopt;
    return OpenResult{kInvalidHandle, 32};
  };
  Run();
  EXPECT_EQ(sink_.lines[6],
            Red("File size is inconsistent.  Expected: 0  Actual: 4096"));
}

// Writes of the 2 MiB block behave as given; all others go through.
void FailSecondMibBlock(FakeFileApi& api, std::function<WriteResult()> write) {
  api.on_write = [write](std::int32_t n) -> std::optional<WriteResult> {
    if (n != 2097152) return std::nullopt;
    return write();
  };
}

std::vector<Line> LinesOfFileZeroWithBlockThree(std::vector<Line> block_three,
                                                std::int64_t expected,
                                                std::int64_t actual) {
  std::vector<Line> lines = {Blank(),
                             CreationLine(0),
                             Step("File created."),
                             Step(Writing(1024)),
                             Step("Block written."),
                             Step(Writing(1048576)),
                             Step("Block written."),
                             Step(Writing(2097152))};
  Append(lines, block_three);
  Append(
      lines,
      {Step(Writing(3145728)), Step("Block written."), Step(Writing(4194304)),
       Step("Block written."), Blank(), Head("Comparing file size"),
       Red("File size is inconsistent.  Expected: " + std::to_string(expected) +
           "  Actual: " + std::to_string(actual))});
  return lines;
}

TEST_F(WriteTestTest, RefusedBlockIsReportedAndTheNextBlocksFollow) {
  FailSecondMibBlock(api_, [] { return WriteResult{-1, 112}; });
  Run();
  const std::int64_t written = kFullFileSize - 2097152;
  std::vector<Line> expected = LinesOfFileZeroWithBlockThree(
      {Red("Block write failed.  BytesWritten: -1"),
       Red("Error 112: There is not enough space on the disk")},
      written, written);
  // Both files refuse the block, so both report the same.
  expected[expected.size() - 1] = Step("File size is consistent.");
  std::vector<Line> second = expected;
  second[1] = CreationLine(1);
  Append(expected, second);
  EXPECT_EQ(sink_.lines, expected);
}

TEST_F(WriteTestTest, ShortWriteShowsItsCountAndLeavesTheTotalShort) {
  FailSecondMibBlock(api_, [] { return WriteResult{2096128, 0}; });
  api_.messages[0] = "The operation completed successfully.\r\n";
  Run();
  const std::vector<Line> expected = LinesOfFileZeroWithBlockThree(
      {Red("Block write failed.  BytesWritten: 2096128"),
       Red("Error 0: The operation completed successfully")},
      kFullFileSize - 2097152, kFullFileSize - 1024);
  EXPECT_EQ(std::vector<Line>(sink_.lines.begin(), sink_.lines.begin() + 17),
            expected);
}

TEST_F(WriteTestTest, WriteThatRaisesIsLoggedAndJudgedFailed) {
  api_.last_error = 5;
  FailSecondMibBlock(api_, []() -> WriteResult {
    throw netwrite::Exception("write routine raised");
  });
  Run();
  const std::int64_t written = kFullFileSize - 2097152;
  std::vector<Line> expected = LinesOfFileZeroWithBlockThree(
      {Red("Error 5: Access is denied"),
       Red("Block write failed.  BytesWritten: -1"),
       Red("Error 5: Access is denied")},
      written, written);
  expected.back() = Step("File size is consistent.");
  EXPECT_EQ(std::vector<Line>(sink_.lines.begin(), sink_.lines.begin() + 18),
            expected);
}

TEST_F(WriteTestTest, AllocationFailureEndsTheRunBeforeTheBlockIsLogged) {
  api_.on_allocate = [](std::int32_t n) {
    if (n == 3145728) throw std::bad_alloc();
  };
  EXPECT_THROW(Run(), std::bad_alloc);
  EXPECT_EQ(sink_.lines.back(), Step("Block written."));
  EXPECT_EQ(sink_.lines[sink_.lines.size() - 2], Step(Writing(2097152)));
  // The open file is closed on the way out, and nothing else happens.
  EXPECT_EQ(api_.calls.back(), "close");
  EXPECT_TRUE(api_.open_files.empty());
  EXPECT_EQ(api_.files.count("\\\\srv\\share\\zeltest1.txt"), 0u);
}

TEST_F(WriteTestTest, SizeCheckReportsAFileItCannotOpen) {
  api_.on_open_read = [](const std::string&) -> std::optional<OpenResult> {
    return OpenResult{kInvalidHandle, 32};
  };
  Run(u"folder");
  EXPECT_EQ(sink_.lines[15],
            Red("Cannot open file \"C:\\work\\folder\\zeltest0.txt\". The "
                "process cannot access the file because it is being used by "
                "another process"));
  EXPECT_EQ(sink_.lines.size(), 32u);
}

TEST_F(WriteTestTest, SizeCheckReportsASizeItCannotRead) {
  api_.on_size = []() -> std::optional<SizeResult> {
    return SizeResult{false, 0, 5};
  };
  Run(u"\\\\srv\\share\\");
  EXPECT_EQ(sink_.lines[15],
            Red("Cannot read the size of file "
                "\"C:\\\\srv\\share\\zeltest0.txt\". Access is denied"));
  EXPECT_TRUE(api_.open_files.empty());
}

TEST_F(WriteTestTest, SizeMismatchIsReportedEitherWay) {
  for (const std::int64_t actual : {std::int64_t{0}, std::int64_t{1} << 33}) {
    sink_.lines.clear();
    api_.on_size = [actual]() -> std::optional<SizeResult> {
      return SizeResult{true, actual, 0};
    };
    Run();
    EXPECT_EQ(sink_.lines[15],
              Red("File size is inconsistent.  Expected: 10486784  Actual: " +
                  std::to_string(actual)));
  }
}

}  // namespace
}  // namespace netwrite_test
