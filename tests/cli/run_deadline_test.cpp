// The time limit of a run: the run that ends first keeps its end to
// itself; a run that does not is ended from the limit's own thread while
// the run's thread is still busy.
#include "cli/run_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using std::chrono::milliseconds;

TEST(RunDeadlineTest, RunOverInTimeNeverSeesTheHandler) {
  std::atomic<int> calls{0};
  {
    cli::RunDeadline deadline(milliseconds(200), [&] { ++calls; });
    deadline.Finish();
    std::this_thread::sleep_for(milliseconds(400));
  }
  EXPECT_EQ(calls, 0);
}

TEST(RunDeadlineTest, HandlerRunsOnItsOwnThreadWhileTheRunHangs) {
  std::promise<std::thread::id> handler_thread;
  const auto start = std::chrono::steady_clock::now();
  cli::RunDeadline deadline(milliseconds(100), [&] {
    handler_thread.set_value(std::this_thread::get_id());
  });
  std::future<std::thread::id> ran = handler_thread.get_future();
  ASSERT_EQ(ran.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(ran.get(), std::this_thread::get_id());
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));
  // The run, back after the timeout, waits for the handler (here one that
  // returns) rather than taking the end for itself.
  deadline.Finish();
}

}  // namespace
