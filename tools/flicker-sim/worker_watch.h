// Keeps the simulated pipeline in step with the library's worker thread. A real pipeline gives
// the worker a whole frame period between frames, far more than one detection takes at these FFT
// lengths; a simulation that renders frames as fast as it can would instead outrun the worker and
// make the frame of the first result depend on the machine's load. So after each frame the
// simulation waits until the threads the library started are idle (no thread of them runnable,
// read from /proc/self/task on Linux), which makes every run repeatable.
#pragma once

#include <sys/types.h>

#include <vector>

namespace flicker {

class WorkerWatch {
 public:
  // Call before the library creates its threads.
  void recordBaseline();
  // Call after: every thread that was not there before belongs to the library.
  void adoptNewThreads();
  // Waits until none of the library's threads is runnable, or the timeout passes (returns false).
  bool waitUntilIdle(double timeout_s) const;

 private:
  std::vector<pid_t> baseline_;
  std::vector<pid_t> library_threads_;
};

}  // namespace flicker
