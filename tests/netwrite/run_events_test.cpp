// The events a run tells its listener: their order and their facts, on the
// fake file layer, with the write call timed on its own.
#include "netwrite/run_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "fake_file_api.h"
#include "netwrite/limit_run.h"
#include "netwrite/run_steps.h"
#include "netwrite/write_run.h"

namespace netwrite_test {
namespace {

using netwrite::WriteResult;
using std::chrono::milliseconds;

// Every event as one short line of its facts, the block times kept apart.
// The run's start and end carry no facts of a file and give no line.
class EventLog : public netwrite::RunListener {
 public:
  void OnEvent(const netwrite::RunEvent& event) override {
    std::visit([this](const auto& e) { Take(e); }, event);
  }

  std::vector<std::string> lines;
  std::vector<std::chrono::nanoseconds> times;

 private:
  template <typename Other>
  void Take(const Other&) {}
  void Take(const netwrite::TurnStart& e) {
    Add("turn " + std::to_string(e.file_index) +
        (e.buffered ? " buffered " : " unbuffered ") + e.file_name);
  }
  void Take(const netwrite::Creation& e) {
    Add("created " + std::to_string(e.file_index) +
        (e.usable ? " usable " : " unusable ") + std::to_string(e.error_code));
  }
  void Take(const netwrite::BlockStart& e) {
    Add("block " + std::to_string(e.size));
  }
  void Take(const netwrite::BlockEnd& e) {
    Add("end " + std::to_string(e.size) + " " + std::to_string(e.count) + " " +
        std::to_string(e.error_code) + (e.raised ? " raised" : ""));
    times.push_back(e.elapsed);
  }
  void Take(const netwrite::FileClosed& e) {
    Add(std::string("close ") + (e.result.ok ? "ok" : "failed ") +
        (e.result.ok ? "" : std::to_string(e.result.error_code)));
  }
  void Take(const netwrite::SizeCheckStart& e) {
    Add("check " + e.file_name + " " + std::to_string(e.expected));
  }
  void Take(const netwrite::SizeCheck& e) {
    using Outcome = netwrite::SizeCheck::Outcome;
    switch (e.outcome) {
      case Outcome::kMeasured:
        Add("size " + std::to_string(e.actual));
        break;
      case Outcome::kOpenFailed:
      case Outcome::kSizeUnreadable:
        Add("size failed " + std::to_string(e.error_code) + " " + e.full_path);
        break;
      case Outcome::kOtherFailure:
        Add("size failed " + e.message);
        break;
    }
  }
  void Add(std::string line) { lines.push_back(std::move(line)); }
};

// The five blocks of the write test, the failed ones given as their end.
void AddBlocks(std::vector<std::string>& lines,
               const std::vector<std::pair<std::int32_t, std::string>>& ends) {
  for (const auto& [n, end] : ends) {
    lines.push_back("block " + std::to_string(n));
    lines.push_back(end.empty() ? "end " + std::to_string(n) + " " +
                                      std::to_string(n) + " 0"
                                : end);
  }
}

// The buffered file takes everything; the unbuffered file's 2 MiB write
// raises, with 5 left as the thread's last error, and its 3 MiB write comes
// back short; the size check then finds what went through.
TEST(RunEventsTest, WriteRunTellsEveryStepWithItsFacts) {
  FakeFileApi api;
  api.check_buffers = false;
  api.last_error = 5;
  bool unbuffered = false;
  api.on_create = [&](const std::string&, bool no_buffering) {
    unbuffered = no_buffering;
    return std::optional<netwrite::OpenResult>();
  };
  api.on_write = [&](std::int32_t n) -> std::optional<WriteResult> {
    if (unbuffered && n == 2097152) throw std::runtime_error("gone");
    if (unbuffered && n == 3145728) return WriteResult{4096, 112};
    return std::nullopt;
  };
  EventLog events;
  netwrite::WriteRun(events, api).Run(u"\\\\srv\\s");

  std::vector<std::string> expected = {
      "turn 0 buffered \\\\srv\\s\\zeltest0.txt", "created 0 usable 0"};
  AddBlocks(
      expected,
      {{1024, ""}, {1048576, ""}, {2097152, ""}, {3145728, ""}, {4194304, ""}});
  expected.insert(
      expected.end(),
      {"close ok", "check \\\\srv\\s\\zeltest0.txt 10486784", "size 10486784",
       "turn 1 unbuffered \\\\srv\\s\\zeltest1.txt", "created 1 usable 0"});
  AddBlocks(expected, {{1024, ""},
                       {1048576, ""},
                       {2097152, "end 2097152 -1 5 raised"},
                       {3145728, "end 3145728 4096 112"},
                       {4194304, ""}});
  expected.insert(
      expected.end(),
      {"close ok", "check \\\\srv\\s\\zeltest1.txt 5243904", "size 5248000"});
  EXPECT_EQ(events.lines, expected);
  EXPECT_EQ(events.times.size(), 10u);
}

// A folder that is not there: no usable handle, nothing written or closed,
// and the size check says why it could not tell.
TEST(RunEventsTest, FailedCreationAndAFailedSizeCheck) {
  FakeFileApi api;
  api.on_create = [](const std::string&, bool) {
    return std::optional<netwrite::OpenResult>({netwrite::kInvalidHandle, 2});
  };
  EventLog events;
  netwrite::WriteRun(events, api).Run(u"\\\\srv\\s");
  const std::vector<std::string> expected = {
      "turn 0 buffered \\\\srv\\s\\zeltest0.txt",
      "created 0 unusable 2",
      "check \\\\srv\\s\\zeltest0.txt 0",
      "size failed 2 C:\\\\srv\\s\\zeltest0.txt",
      "turn 1 unbuffered \\\\srv\\s\\zeltest1.txt",
      "created 1 unusable 2",
      "check \\\\srv\\s\\zeltest1.txt 0",
      "size failed 2 C:\\\\srv\\s\\zeltest1.txt",
  };
  EXPECT_EQ(events.lines, expected);
}

// The limit test stops a file at its first failed block and closes it.
TEST(RunEventsTest, LimitRunStopsAtTheFirstFailedBlock) {
  FakeFileApi api;
  api.check_buffers = false;
  api.on_write = [](std::int32_t n) -> std::optional<WriteResult> {
    if (n > 1024) return WriteResult{-1, 87};
    return std::nullopt;
  };
  EventLog events;
  netwrite::LimitRun(events, api).Run(u"d");
  std::vector<std::string> expected;
  for (int file = 0; file < 2; ++file) {
    expected.push_back("turn " + std::to_string(file) +
                       (file == 0 ? " buffered" : " unbuffered") +
                       " d\\zeltest" + std::to_string(file) + ".txt");
    expected.push_back("created " + std::to_string(file) + " usable 0");
    AddBlocks(expected, {{512, ""}, {1024, ""}, {1536, "end 1536 -1 87"}});
    expected.push_back("close ok");
  }
  EXPECT_EQ(events.lines, expected);
}

// The time of a block is the write call's: not the buffer's allocation
// before it, nor what a listener does after it.
TEST(RunEventsTest, WriteTimeIsTheCallAlone) {
  FakeFileApi api;
  api.check_buffers = false;
  constexpr milliseconds kAllocation{300};
  constexpr milliseconds kWrite{30};
  api.on_allocate = [&](std::int32_t) {
    std::this_thread::sleep_for(kAllocation);
  };
  api.on_write = [&](std::int32_t) -> std::optional<WriteResult> {
    std::this_thread::sleep_for(kWrite);
    return std::nullopt;
  };
  EventLog events;
  netwrite::HeldHandle file(api);
  ASSERT_TRUE(
      netwrite::CreateTestFile(events, api, "d\\zeltest0.txt", 0, file));
  netwrite::WriteTestBlock(events, api, file.handle(), 512);
  ASSERT_EQ(events.times.size(), 1u);
  EXPECT_GE(events.times[0], kWrite);
  EXPECT_LT(events.times[0], kAllocation);
}

// Where each block's buffer lay, and the alignment asked of it, as the
// events tell them and the write calls got them.
struct BufferCase {
  const char* name;
  netwrite::BlockBuffers buffers;
  std::optional<std::uint32_t> folder_asks;  // DirectIoMemoryAlignment
  std::uint32_t alignment;                   // expected; 0: the heap's
};
void PrintTo(const BufferCase& c, std::ostream* out) { *out << c.name; }

class BlockBufferTest : public testing::TestWithParam<BufferCase> {};

// Keeps the run's start and every block's end.
class BufferLog : public netwrite::RunListener {
 public:
  void OnEvent(const netwrite::RunEvent& event) override {
    if (const auto* start = std::get_if<netwrite::RunStarted>(&event)) {
      buffers = start->buffers;
    } else if (const auto* end = std::get_if<netwrite::BlockEnd>(&event)) {
      ends.push_back(*end);
    }
  }
  std::optional<netwrite::BlockBuffers> buffers;
  std::vector<netwrite::BlockEnd> ends;
};

TEST_P(BlockBufferTest, EachBlockTellsItsBuffer) {
  for (const netwrite::TestKind test :
       {netwrite::TestKind::kWrite, netwrite::TestKind::kLimit}) {
    SCOPED_TRACE(netwrite::TestName(test));
    FakeFileApi api;
    api.dio_memory_alignment = GetParam().folder_asks;
    // A few limit blocks are enough.
    api.on_write = [](std::int32_t n) -> std::optional<WriteResult> {
      if (n == 8 * 512) return WriteResult{-1, 22};
      return std::nullopt;
    };
    BufferLog log;
    if (test == netwrite::TestKind::kWrite) {
      netwrite::WriteRun(log, api, GetParam().buffers).Run(u"\\\\srv\\s");
    } else {
      netwrite::LimitRun(log, api, GetParam().buffers).Run(u"\\\\srv\\s");
    }
    EXPECT_EQ(log.buffers, GetParam().buffers);
    ASSERT_EQ(log.ends.size(), api.written_from.size());
    ASSERT_FALSE(log.ends.empty());
    for (std::size_t i = 0; i < log.ends.size(); ++i) {
      EXPECT_EQ(log.ends[i].buffer_address, api.written_from[i]) << i;
      EXPECT_EQ(log.ends[i].buffer_alignment, GetParam().alignment) << i;
      if (GetParam().alignment != 0) {
        EXPECT_EQ(api.written_from[i] % GetParam().alignment, 0u) << i;
      }
    }
    EXPECT_FALSE(api.saw_unzeroed_buffer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BlockBufferTest,
    testing::Values(
        // The windows' buffers: as the heap gives them, whatever the
        // folder asks.
        BufferCase{"Heap", netwrite::BlockBuffers::kHeap, 512, 0},
        BufferCase{"AlignedAsTheFolderAsks", netwrite::BlockBuffers::kAligned,
                   512, 512},
        BufferCase{"AlignedMoreThanAPage", netwrite::BlockBuffers::kAligned,
                   65536, 65536},
        // Where the system does not say, or says what no allocation can
        // give, a page.
        BufferCase{"AlignedToAPageUntold", netwrite::BlockBuffers::kAligned,
                   std::nullopt, 4096},
        BufferCase{"AlignedToAPageForNoPowerOfTwo",
                   netwrite::BlockBuffers::kAligned, 768, 4096}),
    [](const testing::TestParamInfo<BufferCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace netwrite_test
