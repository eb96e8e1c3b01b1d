// Where the window's thread and the threads it starts may run, during a
// run's processor hold and after it.
#include "gui/common/thread_placement.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace {

// The processors the calling thread may run on.
std::vector<int> Placement() {
  std::vector<int> processors;
#ifdef _WIN32
  // Windows tells a thread's placement only while changing it: set to what
  // the process may use, which a free thread has anyway.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system);
  const DWORD_PTR mask = ::SetThreadAffinityMask(::GetCurrentThread(), process);
  for (int bit = 0; bit < 64; ++bit) {
    if (mask & (DWORD_PTR{1} << bit)) processors.push_back(bit);
  }
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  ::sched_getaffinity(0, sizeof set, &set);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
  }
#endif
  return processors;
}

// A thread that waits until told, then says where it may run.
class WaitingThread {
 public:
  explicit WaitingThread(int place_on = -1)
      : thread_([this, place_on] {
          if (place_on >= 0) zelwindow::StayOnProcessor(place_on);
          started_.set_value();
          go_.get_future().wait();
          placement_.set_value(Placement());
        }) {
    started_.get_future().wait();
  }
  ~WaitingThread() {
    if (thread_.joinable()) {
      go_.set_value();
      thread_.join();
    }
  }
  std::vector<int> PlacementNow() {
    go_.set_value();
    thread_.join();
    return placement_.get_future().get();
  }

 private:
  std::promise<void> started_;
  std::promise<void> go_;
  std::promise<std::vector<int>> placement_;
  std::thread thread_;
};

class ProcessorHoldTest : public testing::Test {
 protected:
  void SetUp() override {
    free_ = Placement();
    if (free_.size() < 2) GTEST_SKIP() << "one processor: nothing to hold";
  }
  std::vector<int> free_;
};

TEST_F(ProcessorHoldTest, HoldsTheThreadOnOneProcessorUntilItEnds) {
  {
    const zelwindow::ProcessorHold hold;
    EXPECT_EQ(Placement().size(), 1u);
  }
  EXPECT_EQ(Placement(), free_);
}

// Qt starts pooled threads while a run paints; they live on after it and
// must not stay on the run's one processor.
TEST_F(ProcessorHoldTest, ThreadStartedDuringTheHoldRunsFreelyAfterIt) {
  std::vector<int> placement;
  {
    std::optional<WaitingThread> started;
    {
      const zelwindow::ProcessorHold hold;
      started.emplace();
    }
    placement = started->PlacementNow();
  }
  EXPECT_EQ(placement, free_);
}

TEST_F(ProcessorHoldTest, ThreadThatPlacedItselfElsewhereStaysThere) {
  std::vector<int> placement;
  int elsewhere = -1;
  {
    std::optional<WaitingThread> started;
    {
      const zelwindow::ProcessorHold hold;
      const int held_on = Placement().front();
      for (const int processor : free_) {
        if (processor != held_on) elsewhere = processor;
      }
      started.emplace(elsewhere);
    }
    placement = started->PlacementNow();
  }
  EXPECT_EQ(placement, std::vector<int>{elsewhere});
}

}  // namespace
