// The verify test on the fake file layer, for what no real folder does on
// demand: a failed flush or close, short and failed reads, a read-back that
// cannot bypass the cache. Each row names the fault and what the run must
// make of it, in its events, its tally and its log.
#include "netwrite/verify_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "fake_file_api.h"
#include "log_and_tally.h"
#include "netwrite/log_lines.h"
#include "netwrite/run_tally.h"
#include "recording_sink.h"
#include "tests/support/verdicts.h"

namespace netwrite_test {
namespace {

using test_support::IsIntact;

using netwrite::FileTally;
using netwrite::UnitKind;

constexpr std::int64_t kFullFileSize = 10486784;  // 10 MiB and 1 KiB
constexpr std::uint64_t kRun = 0xC0FFEE0012345678u;
const netwrite::SystemTime kStarted{std::chrono::milliseconds(1781000000000)};

// Log lines with each step's time replaced by "(T)", which varies.
std::vector<Line> WithoutTimes(std::vector<Line> lines) {
  static const std::regex time(R"(\(\d+\.\d{3} ms\))");
  for (Line& line : lines)
    line.text = std::regex_replace(line.text, time, "(T)");
  return lines;
}

class VerifyRunTest : public testing::Test {
 protected:
  VerifyRunTest() {
    api_.keep_data = true;
    api_.check_buffers = false;  // stamped data, not zeros
  }
  void Run(std::chrono::milliseconds settle = std::chrono::milliseconds(0)) {
    netwrite::VerifyRun(api_, listeners_, kRun, kStarted, settle)
        .Run(u"\\\\srv\\share");
    lines_ = WithoutTimes(sink_.lines);
  }
  const FileTally& File(int index) {
    return listeners_.tally.files().at(static_cast<std::size_t>(index));
  }
  bool Logged(const Line& line) {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }

  FakeFileApi api_;
  RecordingSink sink_;
  BothListeners listeners_{sink_, api_};
  std::vector<Line> lines_;
};

TEST_F(VerifyRunTest, CleanRunLogsEveryStepAndReadsBackEveryByte) {
  Run();
  const std::vector<Line> file0 = {
      Head("Writing test data marked with run id C0FFEE0012345678 in every "
           "512 bytes, to read it back and compare"),
      Blank(),
      Head("Creating buffered test file on network drive"),
      Step("File created."),
      Step("Writing stamped block (1024) at offset 0"),
      Step("Stamped block written (T)."),
      Step("Writing stamped block (1048576) at offset 1024"),
      Step("Stamped block written (T)."),
      Step("Writing stamped block (2097152) at offset 1049600"),
      Step("Stamped block written (T)."),
      Step("Writing stamped block (3145728) at offset 3146752"),
      Step("Stamped block written (T)."),
      Step("Writing stamped block (4194304) at offset 6292480"),
      Step("Stamped block written (T)."),
      Step("File flushed (T)."),
      Step("File closed (T)."),
      Blank(),
      Head("Reading back and comparing"),
      Step("Opened past the client's cache (T)."),
      Step("Read back 10486784 bytes (T)."),
      Step("All 10486784 bytes intact."),
  };
  ASSERT_EQ(lines_.size(), 2 * file0.size() - 1);
  EXPECT_EQ(std::vector<Line>(lines_.begin(), lines_.begin() + file0.size()),
            file0);
  EXPECT_EQ(lines_[file0.size() + 1],
            Head("Creating non-buffered test file on network drive"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(IsIntact(File(i))) << i;
    EXPECT_EQ(File(i).finding.verified_bytes, kFullFileSize);
    EXPECT_TRUE(File(i).uncached);
  }
  EXPECT_EQ(listeners_.tally.verdict(), netwrite::Verdict::kIntact);
  // The read-back's handle is open before the written one closes.
  EXPECT_EQ(api_.calls[0], "create held \\\\srv\\share\\zeltest0.txt");
  EXPECT_EQ(api_.calls[6], "flush");
  EXPECT_EQ(api_.calls[7], "open held read-back \\\\srv\\share\\zeltest0.txt");
  EXPECT_EQ(api_.calls[8], "close");
  EXPECT_TRUE(api_.open_files.empty());
}

// The read-back's open goes through, uncached as asked, but names a client
// cache that the request does not reach.
void OpenWithClientCache(FakeFileApi& api, netwrite::ClientCache cache) {
  api.on_open_read_back = [&api, cache](const std::string& name) {
    api.on_open_read_back = nullptr;
    netwrite::ReadBackResult opened = api.ReadBackOpening(name);
    opened.client_cache = cache;
    return opened;
  };
}

// A fault set up on the fake, and what file 0 must come to.
struct FaultCase {
  const char* name;
  std::function<void(FakeFileApi&)> fault;
  std::function<void(const FileTally&)> check;
  std::vector<Line> lines;  // in the log, in this order
};

class VerifyFaultTest : public VerifyRunTest,
                        public testing::WithParamInterface<FaultCase> {};

TEST_P(VerifyFaultTest, ReportsTheFault) {
  GetParam().fault(api_);
  Run();
  GetParam().check(File(0));
  auto from = lines_.begin();
  for (const Line& line : GetParam().lines) {
    from = std::find(from, lines_.end(), line);
    ASSERT_NE(from, lines_.end()) << "missing or out of order: " << line;
  }
  EXPECT_TRUE(api_.open_files.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VerifyFaultTest,
    testing::Values(
        FaultCase{
            "flush_fails",
            [](FakeFileApi& api) {
              api.on_flush = [] { return netwrite::StepResult{false, 5}; };
            },
            [](const FileTally& f) {
              EXPECT_EQ(f.flush_error, 5);
              EXPECT_FALSE(f.close_error);
              EXPECT_TRUE(f.finding.intact());  // still read back
              EXPECT_FALSE(IsIntact(f));
            },
            {Red("Flush failed (T)."), Red("Error 5: Access is denied"),
             Step("File closed (T)."), Step("All 10486784 bytes intact.")}},
        FaultCase{"close_fails",
                  [](FakeFileApi& api) {
                    int closes = 0;
                    // Only the written file's close fails, not the
                    // read-back's.
                    api.on_close = [closes](const std::string&) mutable
                        -> std::optional<netwrite::StepResult> {
                      if (closes++ == 0)
                        return netwrite::StepResult{false, 112};
                      return std::nullopt;
                    };
                  },
                  [](const FileTally& f) {
                    EXPECT_EQ(f.close_error, 112);
                    EXPECT_FALSE(IsIntact(f));
                  },
                  {Step("File flushed (T)."), Red("Close failed (T)."),
                   Red("Error 112: There is not enough space on the disk"),
                   Step("All 10486784 bytes intact.")}},
        FaultCase{"short_reads",
                  [](FakeFileApi& api) {
                    api.on_read = [](std::int32_t) {
                      return netwrite::ReadResult{1000, 0};
                    };
                  },
                  [](const FileTally& f) { EXPECT_TRUE(IsIntact(f)); },
                  {Step("Read back 10486784 bytes (T)."),
                   Step("All 10486784 bytes intact.")}},
        FaultCase{"read_fails_after_the_first_read",
                  [](FakeFileApi& api) {
                    int reads = 0;
                    api.on_read = [reads](std::int32_t) mutable
                        -> std::optional<netwrite::ReadResult> {
                      if (reads++ == 0) return std::nullopt;
                      return netwrite::ReadResult{-1, 5};
                    };
                  },
                  [](const FileTally& f) {
                    EXPECT_EQ(f.read_error, 5);
                    EXPECT_EQ(f.finding.verified_bytes, 4194304);
                    EXPECT_EQ(f.finding.bad_units, 0);
                    EXPECT_FALSE(IsIntact(f));
                  },
                  {Red("Read failed after 4194304 bytes (T)."),
                   Red("Error 5: Access is denied"),
                   Red("The first 4194304 bytes are intact; the rest could "
                       "not be read.")}},
        FaultCase{"read_back_cannot_open",
                  [](FakeFileApi& api) {
                    api.on_open_read_back = [](const std::string&) {
                      return netwrite::ReadBackResult{netwrite::kInvalidHandle,
                                                      32, false};
                    };
                  },
                  [](const FileTally& f) {
                    EXPECT_EQ(f.open_error, 32);
                    EXPECT_FALSE(f.compared);
                    EXPECT_FALSE(IsIntact(f));
                  },
                  {Red("Cannot open the file to read it back (T)."),
                   Red("Error 32: The process cannot access the file because "
                       "it is being used by another process")}},
        // A client that uploads after the close and then drops the file
        // when the server refuses it (davfs2): the share took the bytes
        // and did not keep them.
        FaultCase{"read_back_finds_the_file_gone",
                  [](FakeFileApi& api) {
                    api.on_open_read_back = [](const std::string&) {
                      return netwrite::ReadBackResult{netwrite::kInvalidHandle,
                                                      2, false};
                    };
                  },
                  [](const FileTally& f) {
                    EXPECT_TRUE(f.disappeared);
                    EXPECT_EQ(f.open_error, 2);
                    EXPECT_EQ(FileVerdict(f, netwrite::TestKind::kVerify),
                              netwrite::Verdict::kLost);
                  },
                  {Step("File closed (T)."),
                   Red("Cannot open the file to read it back (T)."),
                   Red("Error 2: The system cannot find the file specified")}},
        // After a failed close a missing file is that failure's doing.
        FaultCase{"close_fails_and_the_file_is_gone",
                  [](FakeFileApi& api) {
                    api.on_close = [](const std::string&) {
                      return netwrite::StepResult{false, 5};
                    };
                    api.on_open_read_back = [](const std::string&) {
                      return netwrite::ReadBackResult{netwrite::kInvalidHandle,
                                                      2, false};
                    };
                  },
                  [](const FileTally& f) {
                    EXPECT_FALSE(f.disappeared);
                    EXPECT_EQ(FileVerdict(f, netwrite::TestKind::kVerify),
                              netwrite::Verdict::kFailed);
                  },
                  {Red("Close failed (T)."),
                   Red("Cannot open the file to read it back (T).")}},
        FaultCase{"read_back_through_a_fuse_clients_cache",
                  [](FakeFileApi& api) {
                    OpenWithClientCache(api,
                                        netwrite::ClientCache::kFuseClient);
                  },
                  [](const FileTally& f) {
                    EXPECT_TRUE(f.uncached);
                    EXPECT_FALSE(f.read_past_caches());
                    EXPECT_TRUE(IsIntact(f));
                  },
                  {Step("Opened for an uncached read (T); on a FUSE file "
                        "system the read may still come from the client's "
                        "own cache."),
                   Step("All 10486784 bytes intact.")}},
        FaultCase{
            "read_back_under_wine",
            [](FakeFileApi& api) {
              OpenWithClientCache(api, netwrite::ClientCache::kWine);
            },
            [](const FileTally& f) { EXPECT_FALSE(f.read_past_caches()); },
            {Step("Opened for an uncached read (T); under Wine the read "
                  "may still come from the client's own cache.")}},
        FaultCase{"read_back_through_the_cache",
                  [](FakeFileApi& api) { api.uncached_read_back = false; },
                  [](const FileTally& f) {
                    EXPECT_FALSE(f.uncached);
                    EXPECT_TRUE(IsIntact(f));
                  },
                  {Step("Opened through the client's cache (T): the read may "
                        "come from the client's cache."),
                   Step("All 10486784 bytes intact.")}},
        FaultCase{
            "short_write_stops_the_file",
            [](FakeFileApi& api) {
              api.on_write =
                  [](std::int32_t n) -> std::optional<netwrite::WriteResult> {
                if (n == 2097152) return netwrite::WriteResult{1000, 112};
                return std::nullopt;
              };
            },
            [](const FileTally& f) {
              EXPECT_EQ(f.failed_block, 2097152);
              EXPECT_EQ(f.failed_count, 1000);
              EXPECT_EQ(f.blocks_written, 2);
              EXPECT_EQ(f.finding.first_bad_offset, 1024 + 1048576 + 1000);
              EXPECT_EQ(f.finding.bad_kind, UnitKind::kMissing);
              // Unit 2050 holds 512 of the 1000 bytes; from 2051 on all are
              // short.
              EXPECT_EQ(f.finding.bad_units, 20482 - 2051);
            },
            {Red("Stamped block write failed (T).  BytesWritten: 1000"),
             Red("Error 112: There is not enough space on the disk"),
             Step("File flushed (T)."),
             Red("First bad byte at offset 1050600: missing.  Bad units: "
                 "18431 of 20482")}},
        FaultCase{"short_write_without_a_code",
                  [](FakeFileApi& api) {
                    api.on_write = [](std::int32_t n)
                        -> std::optional<netwrite::WriteResult> {
                      if (n == 2097152) return netwrite::WriteResult{1000, 0};
                      return std::nullopt;
                    };
                  },
                  [](const FileTally& f) {
                    EXPECT_EQ(f.failed_count, 1000);
                    EXPECT_TRUE(f.cut_short_without_code());
                  },
                  {Red("Stamped block write failed (T).  BytesWritten: 1000"),
                   Red("Short write: 1000 of 2097152 bytes, no error code"),
                   Step("File flushed (T).")}},
        // 400 bytes come, all zeros, and the next read fails: the unit
        // read in part is judged, and the share lost what it gave as zeros.
        FaultCase{"short_zeroed_read_then_a_failed_read",
                  [](FakeFileApi& api) {
                    api.on_open_read_back = [&api](const std::string& name) {
                      std::vector<std::byte>& data = api.files[name].data;
                      std::fill(data.begin(), data.begin() + 400, std::byte{0});
                      return std::optional<netwrite::ReadBackResult>();
                    };
                    int reads = 0;
                    api.on_read = [reads](std::int32_t) mutable {
                      return reads++ % 2 == 0 ? netwrite::ReadResult{400, 0}
                                              : netwrite::ReadResult{-1, 5};
                    };
                  },
                  [](const FileTally& f) {
                    EXPECT_EQ(f.read_error, 5);
                    EXPECT_EQ(f.finding.verified_bytes, 400);
                    EXPECT_EQ(f.finding.bad_units, 1);
                    EXPECT_EQ(f.finding.first_bad_offset, 0);
                    EXPECT_EQ(f.finding.bad_kind, UnitKind::kZeroed);
                    EXPECT_EQ(
                        netwrite::FileVerdict(f, netwrite::TestKind::kVerify),
                        netwrite::Verdict::kLost);
                  },
                  {Red("Read failed after 400 bytes (T)."),
                   Red("Error 5: Access is denied"),
                   Red("First bad byte at offset 0: zeroed.  Bad units: 1 "
                       "of 20482")}},
        // A share that did not empty the file: 10 MiB more than were
        // written, more than the read-back reads beyond them.
        FaultCase{"file_longer_than_written",
                  [](FakeFileApi& api) {
                    api.on_open_read_back = [&api](const std::string& name) {
                      api.Lengthen(name, 10485760);
                      return std::optional<netwrite::ReadBackResult>();
                    };
                  },
                  [](const FileTally& f) {
                    EXPECT_TRUE(f.finding.intact());
                    EXPECT_EQ(f.finding.extra_bytes, 10485760);
                    EXPECT_EQ(
                        netwrite::FileVerdict(f, netwrite::TestKind::kVerify),
                        netwrite::Verdict::kLost);
                  },
                  {Step("Read back 16777216 bytes (T)."),
                   Red("The 10486784 bytes written are intact, but the file "
                       "holds 10485760 bytes more.")}},
        // Where the file cannot be opened twice, it is opened once the
        // written handle is closed.
        FaultCase{"second_opening_refused",
                  [](FakeFileApi& api) {
                    api.on_open_read_back = [](const std::string&)
                        -> std::optional<netwrite::ReadBackResult> {
                      return netwrite::ReadBackResult{netwrite::kInvalidHandle,
                                                      32, false};
                    };
                    api.on_close = [&api](const std::string&) {
                      api.on_open_read_back = nullptr;
                      return std::optional<netwrite::StepResult>();
                    };
                  },
                  [](const FileTally& f) { EXPECT_TRUE(IsIntact(f)); },
                  {Step("File closed (T)."), Blank(),
                   Head("Reading back and comparing"),
                   Step("Opened past the client's cache (T)."),
                   Step("All 10486784 bytes intact.")}},
        FaultCase{"creation_fails",
                  [](FakeFileApi& api) {
                    api.on_create = [](const std::string&, bool) {
                      return netwrite::OpenResult{netwrite::kInvalidHandle, 5};
                    };
                  },
                  [](const FileTally& f) {
                    EXPECT_FALSE(f.created);
                    EXPECT_EQ(f.create_error(), 5);
                    EXPECT_FALSE(IsIntact(f));
                  },
                  {Red("Invalid file handle returned: 4294967295"),
                   Red("Error 5: Access is denied")}}),
    [](const testing::TestParamInfo<FaultCase>& info) {
      return std::string(info.param.name);
    });

// A client that uploads after the close is given the time before each file
// is read back, and the log says why the run waits.
TEST_F(VerifyRunTest, SettleWaitsAfterEachCloseBeforeTheReadBack) {
  Run(std::chrono::seconds(20));

  for (const char* file : {"zeltest0.txt", "zeltest1.txt"}) {
    const auto read_back =
        std::find(api_.calls.begin(), api_.calls.end(),
                  "open read-back \\\\srv\\share\\" + std::string(file));
    ASSERT_NE(read_back, api_.calls.end()) << file;
    EXPECT_EQ(*(read_back - 1), "wait 20000 ms") << file;
    EXPECT_EQ(*(read_back - 2), "close") << file;
  }
  const Line waiting = Step(
      "Waiting 20 s before reading back, for a client that uploads after the "
      "close.");
  const auto closed =
      std::find(lines_.begin(), lines_.end(), Step("File closed (T)."));
  ASSERT_NE(closed, lines_.end());
  EXPECT_EQ(*(closed + 1), waiting);
  EXPECT_EQ(std::count(lines_.begin(), lines_.end(), waiting), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(File(i).settled, std::chrono::milliseconds(20000));
    EXPECT_TRUE(IsIntact(File(i)));
  }
}

TEST_F(VerifyRunTest, ShortWriteWithoutACodeHasNoErrorLine) {
  api_.on_write = [](std::int32_t n) -> std::optional<netwrite::WriteResult> {
    if (n == 4194304) return netwrite::WriteResult{4096, 0};
    return std::nullopt;
  };
  Run();
  for (const Line& line : lines_) {
    EXPECT_EQ(line.text.find("Error 0"), std::string::npos) << line;
  }
  EXPECT_TRUE(Logged(Red("Short write: 4096 of 4194304 bytes, no error code")));
}

// Another run in the same folder at the moment this one closes its file:
// the read-back's handle already holds the file, so the other run's
// creation is refused and it reads nothing of this run's as loss.
TEST_F(VerifyRunTest, SecondRunAtTheCloseFindsTheFileHeld) {
  netwrite::RunTally second;
  api_.on_close = [this, &second](const std::string&) {
    api_.on_close = nullptr;
    netwrite::VerifyRun(api_, second, kRun + 1,
                        kStarted + std::chrono::seconds(1))
        .Run(u"\\\\srv\\share");
    return std::optional<netwrite::StepResult>();
  };
  Run();
  ASSERT_EQ(second.files().size(), 2u);
  EXPECT_TRUE(second.files()[0].held_elsewhere);
  EXPECT_TRUE(IsIntact(second.files()[1]));
  EXPECT_EQ(second.verdict(), netwrite::Verdict::kUntested);
  EXPECT_EQ(listeners_.tally.verdict(), netwrite::Verdict::kIntact);
}

// Where the file cannot be held to its read-back, a run that empties and
// rewrites it in between is named, and the file is not tested, not lost.
TEST_F(VerifyRunTest, RunThatSlipsInBeforeTheReadBackIsNamed) {
  int held_openings = 0;
  api_.on_open_read_back =
      [&held_openings](
          const std::string&) -> std::optional<netwrite::ReadBackResult> {
    if (held_openings++ > 0) return std::nullopt;
    return netwrite::ReadBackResult{netwrite::kInvalidHandle, 32, false};
  };
  netwrite::RunTally second;
  api_.on_close = [this, &second](const std::string&) {
    api_.on_close = nullptr;
    netwrite::VerifyRun(api_, second, 0x0123456789ABCDEFu,
                        kStarted + std::chrono::seconds(1))
        .Run(u"\\\\srv\\share");
    return std::optional<netwrite::StepResult>();
  };
  Run();
  EXPECT_EQ(second.verdict(), netwrite::Verdict::kIntact);
  const FileTally& first = File(0);
  EXPECT_EQ(first.finding.overwritten_by, 0x0123456789ABCDEFu);
  EXPECT_EQ(first.finding.bad_kind, UnitKind::kOverwritten);
  EXPECT_EQ(netwrite::FileVerdict(first, netwrite::TestKind::kVerify),
            netwrite::Verdict::kUntested);
  EXPECT_EQ(listeners_.tally.verdict(), netwrite::Verdict::kUntested);
  EXPECT_TRUE(
      Logged(Red("Overwritten by another run (run id 0123456789ABCDEF): not "
                 "tested.")));
}

TEST_F(VerifyRunTest, DataChangedOnTheWayIsFoundAtItsOffset) {
  // A store that drops one page of the unbuffered file: zeros where the
  // data should be, while every call succeeds.
  api_.on_flush = [this]() -> std::optional<netwrite::StepResult> {
    for (auto& [name, file] : api_.files) {
      if (name.find("zeltest1") != std::string::npos) {
        std::fill(file.data.begin() + 65536, file.data.begin() + 69632,
                  std::byte{0});
      }
    }
    return std::nullopt;
  };
  Run();
  EXPECT_TRUE(IsIntact(File(0)));
  EXPECT_EQ(File(1).finding.first_bad_offset, 65536);
  EXPECT_EQ(File(1).finding.bad_kind, UnitKind::kZeroed);
  EXPECT_EQ(File(1).finding.bad_units, 8);
  EXPECT_EQ(listeners_.tally.verdict(), netwrite::Verdict::kLost);
  EXPECT_TRUE(
      Logged(Red("First bad byte at offset 65536: zeroed.  Bad units: "
                 "8 of 20482")));
}

}  // namespace
}  // namespace netwrite_test
