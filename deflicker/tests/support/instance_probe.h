// What tests, fuzzers and benchmarks need from a live libdeflicker instance, done the way the
// library's own threads do it, under the instance's lock: whether a handed-over window is still
// with the worker, a wait for its end with a deadline, the published result and the timing plan,
// and stand-ins for the worker where a benchmark sets up a state without running a detection.
// Callers hold only the opaque context pointer; this probe alone knows the instance record.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "deflicker.h"

namespace deflicker_probe {

// One result of the worker.
struct Result {
  float mains_hz;             // 50, 60 or 90
  float phase;                // result_params[1]: offset already applied
  uint64_t ref_timestamp_us;  // first timestamp of the window the result came from
};

// The worker's latest publication, read in one critical section.
struct Published {
  bool any;           // a result was published: the tables are no longer all ones
  bool accumulating;  // the caller's thread owns the signal
  Result result;
};

Published published(DeflickerContext* ctx);

// Whether a handed-over window is with the worker: from the hand-over until the worker ends it.
bool windowPending(DeflickerContext* ctx);

// Waits until the worker has ended the window handed over to it, with a publication or, for a
// spectrum that is not finite, without one; returns at once when no window is pending. False
// when the deadline passed first.
bool waitForWindowEnd(DeflickerContext* ctx, int timeout_seconds);

// The timing plan. Read on the caller's thread, between frames: it is that thread's to write.
struct TimingPlan {
  bool pending;
  float dt_in_sec;
  uint32_t fft_N;
  uint32_t require_frames;
};

TimingPlan timingPlan(const DeflickerContext* ctx);

// Size of the instance record: what deflicker_init allocates.
size_t contextSize();

// Stand-ins for the worker. They leave the worker asleep, so the state they make lasts until the
// caller changes it again. Call them on the caller's thread, between frames.
//
// Writes the result into the published fields as a publication does, without giving the signal
// back to the caller's thread.
void publishResult(DeflickerContext* ctx, const Result& result);
// Takes the signal from the caller's thread as a hand-over does, without waking the worker or
// marking a window pending: frames are gated and get tables, and are not accumulated.
void withholdSignal(DeflickerContext* ctx);
// Starts the current window afresh, with the frame counters as a hand-over leaves them.
void restartWindow(DeflickerContext* ctx);

}  // namespace deflicker_probe
