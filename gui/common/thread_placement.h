// Which processor a thread runs on. During a run the window's thread stays
// on one processor and its file worker follows it there: the two never run
// at once, and handing a call over within one processor costs a fraction
// of a hand-over across two (measured with bench/run's window driver).
#ifndef GUI_COMMON_THREAD_PLACEMENT_H_
#define GUI_COMMON_THREAD_PLACEMENT_H_

#include <cstdint>
#include <vector>

namespace zelwindow {

// Keeps the calling thread on the processor it runs on for as long as it
// lives; then the thread may run wherever it could before, and so may the
// threads started meanwhile (the system has them start where the thread
// that starts them may run, on Linux), unless they placed themselves
// elsewhere. Where the system does not say or refuses, the thread runs as
// before.
class ProcessorHold {
 public:
  ProcessorHold();
  ~ProcessorHold();
  ProcessorHold(const ProcessorHold&) = delete;
  ProcessorHold& operator=(const ProcessorHold&) = delete;

 private:
  bool held_ = false;
  std::uintptr_t free_placement_ = 0;  // Windows: where it ran before
  int held_processor_ = -1;            // Linux: where it is held
  std::vector<long> threads_before_;   // Linux: the process's threads then
};

// The processor the calling thread runs on now, or -1 when the system does
// not tell.
int CurrentProcessor();

// Keeps the calling thread on that processor from now on. False when the
// system refuses; the thread then runs wherever the system puts it.
bool StayOnProcessor(int processor);

}  // namespace zelwindow

#endif  // GUI_COMMON_THREAD_PLACEMENT_H_
