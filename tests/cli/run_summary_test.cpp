// The summary of a run, gathered from its events on the fake file layer: one
// case per way a share can answer, for both tests.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>

#include "cli/error_hints.h"
#include "cli/summary_format.h"
#include "netwrite/limit_run.h"
#include "netwrite/run_tally.h"
#include "netwrite/write_run.h"
#include "tests/netwrite/fake_file_api.h"

namespace {

using netwrite::OpenResult;
using netwrite::WriteResult;
using netwrite_test::FakeFileApi;

constexpr std::int32_t kInvalidParameter = 87;  // a refused unbuffered write
constexpr std::int32_t kDiskFull = 112;

// Makes the fake behave like one kind of folder. `unbuffered` tells the
// write hooks which test file is open.
struct Folder {
  std::function<std::optional<WriteResult>(std::int32_t n, bool unbuffered,
                                           std::int64_t& room)>
      on_write;
  std::function<std::optional<OpenResult>()> on_create;
  std::function<std::optional<OpenResult>()> on_open_read;
  std::function<std::optional<netwrite::StepResult>(bool unbuffered)> on_close;
};

const Folder kHealthy{};

// Every unbuffered block refused, as on a share that wants sector-aligned
// unbuffered writes.
const Folder kRefusesUnbuffered{
    [](std::int32_t, bool unbuffered,
       std::int64_t&) -> std::optional<WriteResult> {
      if (unbuffered) return WriteResult{-1, kInvalidParameter};
      return std::nullopt;
    }};

// Room for a number of bytes in all: a block that no longer fits gets what is
// left (a short count with no error), every later one fails.
const Folder kFillsUp{
    [](std::int32_t n, bool, std::int64_t& room) -> std::optional<WriteResult> {
      if (n <= room) {
        room -= n;
        return std::nullopt;
      }
      if (room > 0) {
        const auto rest = static_cast<std::int32_t>(room);
        room = 0;
        return WriteResult{rest, 0};
      }
      return WriteResult{-1, kDiskFull};
    }};

// The folder does not exist.
const Folder kMissing{nullptr,
                      [] {
                        return OpenResult{netwrite::kInvalidHandle, 2};
                      },
                      nullptr};

// The 1 MiB write raises instead of returning.
const Folder kWriteRaises{
    [](std::int32_t n, bool, std::int64_t&) -> std::optional<WriteResult> {
      if (n == 1048576) throw std::runtime_error("device gone");
      return std::nullopt;
    }};

// The unbuffered file's close reports that the server is gone.
constexpr std::int32_t kNameDeleted = 64;
const Folder kCloseFails{
    nullptr, nullptr, nullptr,
    [](bool unbuffered) -> std::optional<netwrite::StepResult> {
      if (unbuffered) return netwrite::StepResult{false, kNameDeleted};
      return std::nullopt;
    }};

// Another program holds each file when the size check opens it.
const Folder kHeldAtSizeCheck{nullptr, nullptr, [] {
                                return OpenResult{netwrite::kInvalidHandle, 32};
                              }};

struct SummaryCase {
  const char* name;
  netwrite::TestKind test;
  const Folder* folder;
  std::int64_t room;  // for kFillsUp
  std::u16string expected[2];
  bool failed[2];
  friend void PrintTo(const SummaryCase& c, std::ostream* out) {
    *out << c.name;
  }
};

// Runs the test on the fake with its events gathered, with the log printed
// nowhere.
std::vector<netwrite::FileTally> Follow(const SummaryCase& c,
                                        FakeFileApi& api) {
  bool unbuffered = false;
  std::int64_t room = c.room;
  const Folder& folder = *c.folder;
  api.on_create = [&](const std::string&,
                      bool no_buffering) -> std::optional<OpenResult> {
    unbuffered = no_buffering;
    if (folder.on_create) return folder.on_create();
    return std::nullopt;
  };
  api.on_write = [&](std::int32_t n) -> std::optional<WriteResult> {
    if (folder.on_write) return folder.on_write(n, unbuffered, room);
    return std::nullopt;
  };
  api.on_open_read = [&](const std::string&) -> std::optional<OpenResult> {
    if (folder.on_open_read) return folder.on_open_read();
    return std::nullopt;
  };
  api.on_close =
      [&](const std::string&) -> std::optional<netwrite::StepResult> {
    if (folder.on_close) return folder.on_close(unbuffered);
    return std::nullopt;
  };
  api.check_buffers = false;
  api.last_error = 5;  // what a raising write leaves behind
  api.messages[kInvalidParameter] = "The parameter is incorrect.\r\n";
  api.messages[kNameDeleted] =
      "The specified network name is no longer available.\r\n";

  netwrite::RunTally tally;
  if (c.test == netwrite::TestKind::kWrite) {
    netwrite::WriteRun(tally, api).Run(u"\\\\server\\share");
  } else {
    netwrite::LimitRun(tally, api).Run(u"\\\\server\\share");
  }
  return tally.files();
}

class SummaryTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, OneLinePerFileInPlainWords) {
  FakeFileApi api;
  const std::vector<netwrite::FileTally> files = Follow(GetParam(), api);
  ASSERT_EQ(files.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(cli::SummaryLine(files[i], GetParam().test, api),
              GetParam().expected[i])
        << "file " << i;
    EXPECT_EQ(
        !netwrite::IsGood(netwrite::FileVerdict(files[i], GetParam().test)),
        GetParam().failed[i])
        << "file " << i;
    EXPECT_EQ(files[i].file_index, i);
  }
}

const std::u16string kAllFive =
    u"5 of 5 blocks written in full; file size consistent (10486784 bytes)";
const std::u16string kEverySize =
    u"every block size from 512 to 1048576 bytes written in full";
// The codes of these cases are Win32 codes, which have hints in the
// Windows build's table only (error_hints_test.cpp tests the tables).
// Nothing is known here of what the folder asks of buffers.
std::u16string WithHint(std::u16string words, std::int32_t code,
                        netwrite::TestKind test = netwrite::TestKind::kWrite) {
  cli::BufferFacts buffer;
  buffer.test = test;
  const std::u16string hint =
      cli::ErrorHint(code, cli::FailedCall::kUnbufferedWrite, buffer);
  return hint.empty() ? words : words + u" (" + hint + u")";
}
const std::u16string kRefusedUnbuffered =
    WithHint(u"error 87: The parameter is incorrect", kInvalidParameter);
const std::u16string kLimitRefusedUnbuffered =
    WithHint(u"error 87: The parameter is incorrect", kInvalidParameter,
             netwrite::TestKind::kLimit);
const std::u16string kDiskFullWords =
    WithHint(u"error 112: There is not enough space on the disk", kDiskFull);
const std::u16string kAccessDeniedWords =
    WithHint(u"error 5: Access is denied", 5);
const std::u16string kNotThere =
    u"not created, error 2: The system cannot find the file specified";

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryTest,
    testing::Values(
        SummaryCase{"WriteClean",
                    netwrite::TestKind::kWrite,
                    &kHealthy,
                    0,
                    {u"Summary: zeltest0.txt (buffered): " + kAllFive,
                     u"Summary: zeltest1.txt (unbuffered): " + kAllFive},
                    {false, false}},
        SummaryCase{"LimitClean",
                    netwrite::TestKind::kLimit,
                    &kHealthy,
                    0,
                    {u"Summary: zeltest0.txt (buffered): " + kEverySize,
                     u"Summary: zeltest1.txt (unbuffered): " + kEverySize},
                    {false, false}},
        SummaryCase{
            "WriteRefusedUnbuffered",
            netwrite::TestKind::kWrite,
            &kRefusesUnbuffered,
            0,
            {u"Summary: zeltest0.txt (buffered): " + kAllFive,
             u"Summary: zeltest1.txt (unbuffered): 0 of 5 blocks "
             u"written in full; first failed block 1024 bytes "
             u"(BytesWritten: -1), " +
                 kRefusedUnbuffered + u"; file size consistent (0 bytes)"},
            {false, true}},
        SummaryCase{"LimitRefusedUnbuffered",
                    netwrite::TestKind::kLimit,
                    &kRefusesUnbuffered,
                    0,
                    {u"Summary: zeltest0.txt (buffered): " + kEverySize,
                     u"Summary: zeltest1.txt (unbuffered): no block written "
                     u"in full; first failed block 512 bytes (BytesWritten: "
                     u"-1), " +
                         kLimitRefusedUnbuffered},
                    {false, true}},
        SummaryCase{"WriteFullFileSystem",
                    netwrite::TestKind::kWrite,
                    &kFillsUp,
                    3 << 20,
                    {u"Summary: zeltest0.txt (buffered): 2 of 5 blocks "
                     u"written in full; first failed block 2097152 bytes "
                     u"(short write: 2096128 of 2097152 bytes, no error "
                     u"code); file size inconsistent: expected 1049600, "
                     u"actual 3145728; the 2096128 bytes more are the part "
                     u"of the 2097152-byte block that was written",
                     u"Summary: zeltest1.txt (unbuffered): 0 of 5 blocks "
                     u"written in full; first failed block 1024 bytes "
                     u"(BytesWritten: -1), " +
                         kDiskFullWords + u"; file size consistent (0 bytes)"},
                    {true, true}},
        SummaryCase{"LimitFullFileSystem",
                    netwrite::TestKind::kLimit,
                    &kFillsUp,
                    6144,
                    {u"Summary: zeltest0.txt (buffered): largest block "
                     u"written in full 2048 bytes; first failed block 2560 "
                     u"bytes (short write: 1024 of 2560 bytes, no error "
                     u"code)",
                     u"Summary: zeltest1.txt (unbuffered): no block written "
                     u"in full; first failed block 512 bytes (BytesWritten: "
                     u"-1), " +
                         kDiskFullWords},
                    {true, true}},
        SummaryCase{"WriteFailedCreation",
                    netwrite::TestKind::kWrite,
                    &kMissing,
                    0,
                    {u"Summary: zeltest0.txt (buffered): " + kNotThere +
                         u"; size not checked: Cannot open file "
                         u"\"C:\\\\server\\share\\zeltest0.txt\". The system "
                         u"cannot find the file specified",
                     u"Summary: zeltest1.txt (unbuffered): " + kNotThere +
                         u"; size not checked: Cannot open file "
                         u"\"C:\\\\server\\share\\zeltest1.txt\". The system "
                         u"cannot find the file specified"},
                    {true, true}},
        SummaryCase{"LimitFailedCreation",
                    netwrite::TestKind::kLimit,
                    &kMissing,
                    0,
                    {u"Summary: zeltest0.txt (buffered): " + kNotThere,
                     u"Summary: zeltest1.txt (unbuffered): " + kNotThere},
                    {true, true}},
        SummaryCase{
            "WriteThatRaises",
            netwrite::TestKind::kWrite,
            &kWriteRaises,
            0,
            {u"Summary: zeltest0.txt (buffered): 4 of 5 blocks "
             u"written in full; first failed block 1048576 bytes "
             u"(BytesWritten: -1), " +
                 kAccessDeniedWords + u"; file size consistent (9438208 bytes)",
             u"Summary: zeltest1.txt (unbuffered): 4 of 5 blocks "
             u"written in full; first failed block 1048576 bytes "
             u"(BytesWritten: -1), " +
                 kAccessDeniedWords +
                 u"; file size consistent (9438208 bytes)"},
            {true, true}},
        SummaryCase{"WriteCloseFails",
                    netwrite::TestKind::kWrite,
                    &kCloseFails,
                    0,
                    {u"Summary: zeltest0.txt (buffered): " + kAllFive,
                     u"Summary: zeltest1.txt (unbuffered): " + kAllFive +
                         u"; closing failed, error 64: The specified network "
                         u"name is no longer available"},
                    {false, true}},
        SummaryCase{"LimitCloseFails",
                    netwrite::TestKind::kLimit,
                    &kCloseFails,
                    0,
                    {u"Summary: zeltest0.txt (buffered): " + kEverySize,
                     u"Summary: zeltest1.txt (unbuffered): " + kEverySize +
                         u"; closing failed, error 64: The specified network "
                         u"name is no longer available"},
                    {false, true}},
        SummaryCase{"WriteHeldAtSizeCheck",
                    netwrite::TestKind::kWrite,
                    &kHeldAtSizeCheck,
                    0,
                    {u"Summary: zeltest0.txt (buffered): 5 of 5 blocks "
                     u"written in full; size not checked: Cannot open file "
                     u"\"C:\\\\server\\share\\zeltest0.txt\". The process "
                     u"cannot access the file because it is being used by "
                     u"another process",
                     u"Summary: zeltest1.txt (unbuffered): 5 of 5 blocks "
                     u"written in full; size not checked: Cannot open file "
                     u"\"C:\\\\server\\share\\zeltest1.txt\". The process "
                     u"cannot access the file because it is being used by "
                     u"another process"},
                    {true, true}}),
    [](const testing::TestParamInfo<SummaryCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
