// The windows' file layer: calls run on a worker thread while the calling
// thread paints, and results, exceptions and error codes come back as if
// the call had run where it was made.
#include "gui/common/worker_file_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "netwrite/log_lines.h"
#include "netwrite/write_run.h"
#include "tests/netwrite/fake_file_api.h"

namespace {

using netwrite_test::FakeFileApi;

// The system keeps the last error per thread; so does this fake.
thread_local std::int32_t thread_last_error = 0;

class PerThreadErrorFiles : public FakeFileApi {
 public:
  std::int32_t LastError() override { return thread_last_error; }
};

// Holds the calls that pass it until it opens.
class Gate {
 public:
  void Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void WaitForCaller() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_; });
  }
  void Open() {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool open_ = false;
};

TEST(WorkerFileApiTest, PaintsOnTheCallingThreadWhileACallWaits) {
  auto inner = std::make_unique<FakeFileApi>();
  Gate gate;
  std::thread::id write_thread;
  inner->on_write = [&](std::int32_t) -> std::optional<netwrite::WriteResult> {
    write_thread = std::this_thread::get_id();
    gate.Pass();
    return netwrite::WriteResult{7, 0};
  };
  FakeFileApi* files = inner.get();
  std::atomic<int> paints{0};
  std::atomic<bool> painted_elsewhere{false};
  const std::thread::id caller = std::this_thread::get_id();
  zelwindow::WorkerFileApi worker(std::move(inner), [&] {
    if (std::this_thread::get_id() != caller) painted_elsewhere = true;
    // The gate opens once the window has painted a few times during the
    // wait: the call must not return before.
    if (++paints == 3) gate.Open();
  });

  const netwrite::FileHandle handle =
      worker.CreateTestFile("zeltest0.txt", false).handle;
  const std::byte block[8] = {};
  const netwrite::WriteResult written = worker.Write(handle, block, 8);

  EXPECT_EQ(written.count, 7);
  EXPECT_EQ(paints.load(), 3);
  EXPECT_FALSE(painted_elsewhere.load());
  EXPECT_NE(write_thread, caller) << "the write ran on the window's thread";
  EXPECT_EQ(files->files.at("zeltest0.txt").size, 7);
}

TEST(WorkerFileApiTest, ExceptionAndErrorCodeOfACallReachTheCaller) {
  auto inner = std::make_unique<PerThreadErrorFiles>();
  inner->on_write = [](std::int32_t) -> std::optional<netwrite::WriteResult> {
    thread_last_error = 1450;
    throw std::runtime_error("write routine raised");
  };
  zelwindow::WorkerFileApi worker(std::move(inner), [] {});
  thread_last_error = 0;

  const netwrite::FileHandle handle =
      worker.CreateTestFile("zeltest0.txt", false).handle;
  const std::byte block[8] = {};
  EXPECT_THROW(worker.Write(handle, block, 8), std::runtime_error);
  // The code the raising write left on its own thread, not this thread's.
  EXPECT_EQ(worker.LastError(), 1450);
  EXPECT_EQ(thread_last_error, 0);
}

// A paint that throws while a call waits ends the run, but only once the
// call has ended: until then the worker writes the call's result into the
// caller's frame, and a call made next would take that result for its own.
TEST(WorkerFileApiTest, PaintThatThrowsWaitsForTheCallAndSpoilsNoLaterCall) {
  auto inner = std::make_unique<PerThreadErrorFiles>();
  Gate gate;
  std::atomic<bool> first_call_ended{false};
  std::atomic<int> writes{0};
  inner->on_write = [&](std::int32_t) -> std::optional<netwrite::WriteResult> {
    if (++writes == 1) {
      gate.Pass();
      // Still busy a while after the paint has failed.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      thread_last_error = 53;
      first_call_ended = true;
      return netwrite::WriteResult{-1, 53};
    }
    thread_last_error = 0;
    return netwrite::WriteResult{9, 0};
  };
  std::atomic<int> paints{0};
  zelwindow::WorkerFileApi worker(std::move(inner), [&] {
    if (++paints > 1) return;
    gate.Open();
    throw std::runtime_error("painting failed");
  });

  const netwrite::FileHandle handle =
      worker.CreateTestFile("zeltest0.txt", false).handle;
  const std::byte block[9] = {};
  try {
    worker.Write(handle, block, 8);
    ADD_FAILURE() << "the paint's exception did not reach the caller";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "painting failed");
    EXPECT_TRUE(first_call_ended.load()) << "thrown while the call still ran";
  }
  EXPECT_EQ(paints.load(), 1) << "painted again after a paint failed";

  // The calls that follow, quick enough to need no paint, get their own
  // results.
  EXPECT_TRUE(worker.FileSize(handle).ok);
  const netwrite::WriteResult next = worker.Write(handle, block, 9);
  EXPECT_EQ(next.count, 9);
  EXPECT_EQ(worker.LastError(), 0);
  EXPECT_EQ(writes.load(), 2);
}

// A whole write test through the worker logs what it logs without one:
// every call's result travels back unchanged.
TEST(WorkerFileApiTest, WriteTestLogsAsOnTheBareFileLayer) {
  class Lines : public netwrite::LogSink {
   public:
    void AddLog(const std::u16string& text, bool indented,
                bool error) override {
      lines.push_back({text, indented, error});
    }
    struct Line {
      std::u16string text;
      bool indented;
      bool error;
      bool operator==(const Line&) const = default;
    };
    std::vector<Line> lines;
  };
  const auto failing_third_write = [] {
    auto files = std::make_unique<FakeFileApi>();
    files->on_write =
        [writes =
             0](std::int32_t) mutable -> std::optional<netwrite::WriteResult> {
      if (++writes == 3) return netwrite::WriteResult{-1, 112};
      return std::nullopt;
    };
    return files;
  };
  Lines bare;
  auto bare_files = failing_third_write();
  netwrite::RunWriteTest(u"\\\\server\\share", bare, *bare_files);
  Lines through_worker;
  zelwindow::WorkerFileApi worker(failing_third_write(), [] {});
  netwrite::RunWriteTest(u"\\\\server\\share", through_worker, worker);

  ASSERT_GT(bare.lines.size(), 5u);
  EXPECT_EQ(through_worker.lines, bare.lines);
}

}  // namespace
