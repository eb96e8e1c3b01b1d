#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gui/common/thread_placement.h"

namespace zelwindow {
namespace {

// Where the thread may run when nothing holds it, read once: a window's
// thread keeps the set it started with.
const cpu_set_t& FreePlacement() {
  static const cpu_set_t all = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &set);
    }
    return set;
  }();
  return all;
}

cpu_set_t OnlyProcessor(int processor) {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  CPU_SET(processor, &processors);
  return processors;
}

// The ids of the process's threads now, in order.
std::vector<long> ProcessThreads() {
  std::vector<long> threads;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return threads;
  while (const dirent* entry = ::readdir(tasks)) {
    const long id = std::strtol(entry->d_name, nullptr, 10);
    if (id > 0) threads.push_back(id);
  }
  ::closedir(tasks);
  std::sort(threads.begin(), threads.end());
  return threads;
}

// A thread started by a held thread starts on its one processor and would
// keep it for good: Qt's pooled threads, started while a run paints, live
// on after it. Those that still have exactly that placement get the free
// one back; a thread that placed itself elsewhere is left alone.
void FreeThreadsStartedSince(const std::vector<long>& before, int processor) {
  const cpu_set_t held = OnlyProcessor(processor);
  for (const long thread : ProcessThreads()) {
    if (std::binary_search(before.begin(), before.end(), thread)) continue;
    cpu_set_t placement;
    if (::sched_getaffinity(static_cast<pid_t>(thread), sizeof placement,
                            &placement) == 0 &&
        CPU_EQUAL(&placement, &held)) {
      ::sched_setaffinity(static_cast<pid_t>(thread), sizeof(cpu_set_t),
                          &FreePlacement());
    }
  }
}

}  // namespace

int CurrentProcessor() { return ::sched_getcpu(); }

ProcessorHold::ProcessorHold() {
  FreePlacement();
  const int processor = CurrentProcessor();
  threads_before_ = ProcessThreads();
  held_ = StayOnProcessor(processor);
  if (held_) held_processor_ = processor;
}

ProcessorHold::~ProcessorHold() {
  if (!held_) return;
  ::sched_setaffinity(0, sizeof(cpu_set_t), &FreePlacement());
  FreeThreadsStartedSince(threads_before_, held_processor_);
}

bool StayOnProcessor(int processor) {
  if (processor < 0 || processor >= CPU_SETSIZE) return false;
  const cpu_set_t processors = OnlyProcessor(processor);
  return ::sched_setaffinity(0, sizeof processors, &processors) == 0;
}

}  // namespace zelwindow
