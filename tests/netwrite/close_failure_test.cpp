// A close that fails is an error: both tests log the error line for its
// code where the close happens, and nothing else in their logs changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_logs.h"
#include "fake_file_api.h"
#include "netwrite/limit_run.h"
#include "netwrite/write_run.h"
#include "recording_sink.h"

namespace netwrite_test {
namespace {

constexpr std::int32_t kLostWriteBehind = 596;  // ERROR_LOST_WRITEBEHIND_DATA
constexpr std::int32_t kNameDeleted = 64;       // ERROR_NETNAME_DELETED
constexpr std::int32_t kIo = 5;

struct CloseCase {
  const char* name;
  bool limit;
  int failing_file;
  std::int32_t code;
  std::string error_line;
  friend void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }
};

// The log of a clean run with the error line after the failing file's last
// block: in the write test before its size check, in the limit test at the
// end of its turn.
std::vector<Line> ExpectedLog(const CloseCase& c) {
  std::vector<Line> expected;
  for (int file = 0; file < 2; ++file) {
    std::vector<Line> lines = c.limit
                                  ? LimitFile(file, netwrite::kLimitBlockCount)
                                  : WrittenFile(file);
    if (file == c.failing_file) {
      const auto at = c.limit ? lines.end() : lines.end() - 3;
      lines.insert(at, Red(c.error_line));
    }
    Append(expected, lines);
  }
  return expected;
}

class CloseFailureTest : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseFailureTest, ErrorLineWhereTheCloseHappens) {
  const CloseCase& c = GetParam();
  FakeFileApi api;
  api.check_buffers = false;
  api.messages[kLostWriteBehind] =
      "Windows - Delayed Write Failed : Windows was unable to save all the "
      "data for the file.\r\n";
  api.messages[kNameDeleted] =
      "The specified network name is no longer available.\r\n";
  const std::string failing =
      "\\\\srv\\share\\zeltest" + std::to_string(c.failing_file) + ".txt";
  api.on_close =
      [&](const std::string& name) -> std::optional<netwrite::StepResult> {
    if (name != failing) return std::nullopt;
    return netwrite::StepResult{false, c.code};
  };
  RecordingSink sink;
  if (c.limit) {
    netwrite::RunLimitTest(u"\\\\srv\\share", sink, api);
  } else {
    netwrite::RunWriteTest(u"\\\\srv\\share", sink, api);
  }
  EXPECT_EQ(sink.lines, ExpectedLog(c));
  EXPECT_TRUE(api.open_files.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseFailureTest,
    testing::Values(
        CloseCase{"WriteLostWriteBehind", false, 0, kLostWriteBehind,
                  "Error 596: Windows - Delayed Write Failed : Windows was "
                  "unable to save all the data for the file"},
        CloseCase{"WriteServerGone", false, 1, kNameDeleted,
                  "Error 64: The specified network name is no longer "
                  "available"},
        CloseCase{"LimitBufferedFile", true, 0, kIo,
                  "Error 5: Access is denied"},
        CloseCase{"LimitUnbufferedFile", true, 1, kNameDeleted,
                  "Error 64: The specified network name is no longer "
                  "available"}),
    [](const testing::TestParamInfo<CloseCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace netwrite_test
