// Seeing from outside when libdeflicker's worker has published a window, whatever the layout of
// the library's private instance record. The executable defines pthread_cond_signal and
// pthread_cond_broadcast (exported, so every loaded library binds to them), counts each call by
// the thread that makes it, and forwards it to the C library.
//
// The per-frame path wakes the worker from the caller's thread when it hands a window over; the
// worker wakes its result condition after every publication (also when a window yields nothing
// usable), once at start-up its start condition, and prints its trace lines before it publishes.
// So a call of deflicker_process that signalled from the main thread handed a window over, and
// once a signal from another thread follows, the result and the trace lines are complete.
#pragma once

#include <chrono>
#include <cstdint>

namespace behaviour::worker_signals {

struct Counts {
  uint64_t fromMainThread;
  uint64_t fromOtherThreads;
};

Counts now();

// True when the libraries bind to the counting definitions (the executable exports them).
bool interposed();

// Waits until more than `seen` signals have come from other threads; false when `limit` passes.
bool waitForOtherThread(uint64_t seen, std::chrono::milliseconds limit);

}  // namespace behaviour::worker_signals
