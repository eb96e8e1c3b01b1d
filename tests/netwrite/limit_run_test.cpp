// The limit test on the fake file layer.
#include "netwrite/limit_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "expected_logs.h"
#include "fake_file_api.h"
#include "netwrite/exception.h"
#include "recording_sink.h"

namespace netwrite_test {
namespace {

using netwrite::OpenResult;
using netwrite::WriteResult;

class LimitTestTest : public testing::Test {
 protected:
  void Run() { netwrite::RunLimitTest(u"\\\\srv\\share", sink_, api_); }
  // Writes of block size n of file index 0 behave as given.
  void FailBlockOfFileZero(std::int32_t n, std::function<WriteResult()> write) {
    api_.on_write = [this, n,
                     write](std::int32_t size) -> std::optional<WriteResult> {
      const bool file_zero =
          api_.open_files.begin()->second.find("zeltest0") != std::string::npos;
      if (!file_zero || size != n) return std::nullopt;
      return write();
    };
  }
  std::int64_t SizeOf(int file_index) {
    return api_.files
        .at("\\\\srv\\share\\zeltest" + std::to_string(file_index) + ".txt")
        .size;
  }

  FakeFileApi api_;
  RecordingSink sink_;
};

TEST_F(LimitTestTest, ThirdBlockFailingEndsTheFileAfterTenLines) {
  api_.messages[1] = "Incorrect function.\r\n";
  FailBlockOfFileZero(1536, [] { return WriteResult{-1, 1}; });
  Run();
  const std::vector<Line> expected = {
      Blank(),
      CreationLine(0),
      Step("File created."),
      Step("Writing block (512)"),
      Step("Block written."),
      Step("Writing block (1024)"),
      Step("Block written."),
      Step("Writing block (1536)"),
      Red("Block write failed.  BytesWritten: -1"),
      Red("Error 1: Incorrect function"),
      Blank(),
      CreationLine(1)};
  EXPECT_EQ(std::vector<Line>(sink_.lines.begin(), sink_.lines.begin() + 12),
            expected);
  EXPECT_EQ(SizeOf(0), 1024);
}

TEST_F(LimitTestTest, EveryBlockGoingThroughRewritesTheFileToOneMiB) {
  Run();
  std::vector<Line> expected = LimitFile(0, 2048);
  Append(expected, LimitFile(1, 2048));
  EXPECT_EQ(sink_.lines, expected);
  EXPECT_EQ(SizeOf(0), 1048576);
  EXPECT_EQ(SizeOf(1), 1048576);
  EXPECT_TRUE(api_.open_files.empty());
  // A rewind before every block; no size check.
  EXPECT_EQ(std::count(api_.calls.begin(), api_.calls.end(), "rewind"), 4096);
  EXPECT_EQ(std::count_if(api_.calls.begin(), api_.calls.end(),
                          [](const std::string& call) {
                            return call.rfind("open", 0) == 0;
                          }),
            0);
}

struct FirstBlockCase {
  const char* name;
  std::function<WriteResult()> write;
  std::vector<Line> outcome;
  friend void PrintTo(const FirstBlockCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class FirstBlockTest : public LimitTestTest,
                       public testing::WithParamInterface<FirstBlockCase> {};

TEST_P(FirstBlockTest, FailureEndsTheFileAndTheNextFileFollows) {
  api_.last_error = 5;
  FailBlockOfFileZero(512, GetParam().write);
  Run();
  std::vector<Line> expected = {Blank(), CreationLine(0), Step("File created."),
                                Step(Writing(512))};
  Append(expected, GetParam().outcome);
  Append(expected, LimitFile(1, 2048));
  EXPECT_EQ(sink_.lines, expected);
  EXPECT_EQ(std::count(api_.calls.begin(), api_.calls.end(), "close"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FirstBlockTest,
    testing::Values(
        FirstBlockCase{"Refused",
                       [] {
                         return WriteResult{-1, 112};
                       },
                       {Red("Block write failed.  BytesWritten: -1"),
                        Red("Error 112: There is not enough space on the "
                            "disk")}},
        FirstBlockCase{"ShortCountOfZero",
                       [] {
                         return WriteResult{0, 5};
                       },
                       {Red("Block write failed.  BytesWritten: 0"),
                        Red("Error 5: Access is denied")}},
        FirstBlockCase{
            "Raised",
            []() -> WriteResult { throw netwrite::Exception("raised"); },
            {Red("Error 5: Access is denied"),
             Red("Block write failed.  BytesWritten: -1"),
             Red("Error 5: Access is denied")}}),
    [](const testing::TestParamInfo<FirstBlockCase>& info) {
      return info.param.name;
    });

TEST_F(LimitTestTest, FailedCreationSkipsToTheNextFile) {
  api_.on_create = [](const std::string& name,
                      bool) -> std::optional<OpenResult> {
    if (name.find("zeltest0") == std::string::npos) return std::nullopt;
    return OpenResult{netwrite::kInvalidHandle, 2};
  };
  Run();
  std::vector<Line> expected = {
      Blank(), CreationLine(0), Red("Invalid file handle returned: 4294967295"),
      Red("Error 2: The system cannot find the file specified")};
  Append(expected, LimitFile(1, 2048));
  EXPECT_EQ(sink_.lines, expected);
  EXPECT_EQ(api_.calls[1], "create \\\\srv\\share\\zeltest1.txt unbuffered");
}

TEST_F(LimitTestTest, AllocationFailureEndsTheRunAndClosesTheFile) {
  api_.on_allocate = [](std::int32_t n) {
    if (n == 2048) throw std::bad_alloc();
  };
  EXPECT_THROW(Run(), std::bad_alloc);
  EXPECT_EQ(sink_.lines.size(), 3u + 3 * 2);
  EXPECT_TRUE(api_.open_files.empty());
  EXPECT_EQ(api_.files.size(), 1u);
}

}  // namespace
}  // namespace netwrite_test
