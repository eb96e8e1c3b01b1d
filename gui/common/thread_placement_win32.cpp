#include <windows.h>

#include "gui/common/thread_placement.h"

namespace zelwindow {
namespace {

// The processor's number within the thread's group of 64 as a mask.
DWORD_PTR OnlyProcessor(int processor) { return DWORD_PTR{1} << processor; }

bool IsInGroup(int processor) { return processor >= 0 && processor < 64; }

}  // namespace

int CurrentProcessor() {
  return static_cast<int>(::GetCurrentProcessorNumber());
}

ProcessorHold::ProcessorHold() {
  const int processor = CurrentProcessor();
  if (!IsInGroup(processor)) return;
  free_placement_ =
      ::SetThreadAffinityMask(::GetCurrentThread(), OnlyProcessor(processor));
  held_ = free_placement_ != 0;
}

ProcessorHold::~ProcessorHold() {
  if (held_) {
    ::SetThreadAffinityMask(::GetCurrentThread(), free_placement_);
  }
}

bool StayOnProcessor(int processor) {
  return IsInGroup(processor) &&
         ::SetThreadAffinityMask(::GetCurrentThread(),
                                 OnlyProcessor(processor)) != 0;
}

}  // namespace zelwindow
