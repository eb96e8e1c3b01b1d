#include <sched.h>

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

}  // namespace

int CurrentProcessor() { return ::sched_getcpu(); }

ProcessorHold::ProcessorHold() {
  FreePlacement();
  held_ = StayOnProcessor(CurrentProcessor());
}

ProcessorHold::~ProcessorHold() {
  if (held_) {
    ::sched_setaffinity(0, sizeof(cpu_set_t), &FreePlacement());
  }
}

bool StayOnProcessor(int processor) {
  if (processor < 0 || processor >= CPU_SETSIZE) return false;
  cpu_set_t processors;
  CPU_ZERO(&processors);
  CPU_SET(processor, &processors);
  return ::sched_setaffinity(0, sizeof processors, &processors) == 0;
}

}  // namespace zelwindow
