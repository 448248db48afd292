// Seeing, in the caller's own process, when libdeflicker's worker has published a window, on any
// build of the library and whatever the layout of its private instance record. The one way the
// tools wait for the worker (the library's own tests read the record through their instance
// probe instead).
//
// How: the program defines pthread_cond_signal and pthread_cond_broadcast and exports them
// (CMake ENABLE_EXPORTS), so every library it loads binds to them; each call is counted, by
// whether it comes from the thread that watches (the caller of deflicker_process) or from
// another, and forwarded to the C library. The library's per-frame path signals its worker from
// the caller's thread when it hands a window over; the worker signals its result condition after
// every window it ends (with a publication, or without one for a spectrum that is not finite),
// and it does so while it holds the instance's lock, after its trace lines are printed. So a
// call that signalled from the caller's thread handed a window over, and once a signal from
// another thread follows, the window's result and trace lines are complete; the next
// deflicker_process takes the lock after the publication.
//
// Why this and not the others: polling the threads' states in /proc is Linux-only and races (a
// worker woken but waiting for the lock looks idle), and waiting on the result condition needs
// the instance record's layout, which only a test built with the library knows. Counting the
// signals needs neither; it needs only that the library calls pthread_cond_signal through the
// dynamic linker, as every shared build of it does (it links the C library dynamically).
#pragma once

#include <chrono>

namespace tools {

// True when the loaded libraries bind to the counting definitions, that is when the program
// exports them. A tool that waits checks this once, before it loads a library.
bool workerSignalsVisible();

// The signals around one call of deflicker_process, from the thread that constructs it.
class PublicationWatch {
 public:
  // Before the call: takes the counts and makes the calling thread the watched one.
  PublicationWatch();

  // After the call: whether it handed a window over to the worker.
  bool handedOver() const;

  // Waits until another thread has signalled since construction: the worker has ended the
  // window. False when `limit` passes first.
  bool waitForPublication(std::chrono::milliseconds limit) const;

 private:
  unsigned long long fromCaller_;
  unsigned long long fromOthers_;
};

}  // namespace tools
