// The instance record of libdeflicker: everything one camera stream's compensation needs, in one
// zero-filled allocation made by deflicker_init. The field order is fixed (the allocation line
// prints the record's size); see the comments for which thread owns which field. The fields the
// lock guards say so in GUARDED_BY, and a clang build checks every access to them.
#pragma once

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include "deflicker.h"
#include "thread_annotations.h"

namespace deflicker {

// Scratch for the row means of one frame: three times the row limit.
constexpr uint32_t kRowMeanCapacity = 1536;
constexpr uint32_t kSignalCapacity = DEFLICKER_SIGNAL_NUM_MAX;
constexpr uint32_t kResultParamCapacity = 8;

// The instance's lock: a POSIX mutex that the thread-safety analysis knows as a lock.
typedef pthread_mutex_t InstanceMutex CAPABILITY("mutex");

}  // namespace deflicker

struct DeflickerContext {
  DeflickerConfig config;

  // The one lock of the instance and its three wake-ups.
  deflicker::InstanceMutex mutex;
  pthread_cond_t started_cond;  // the worker runs
  pthread_cond_t request_cond;  // a window was handed over, or a stop was requested
  pthread_cond_t result_cond;   // a window ended (with its publication); nothing here waits on it
  pthread_t worker_thread;

  // Shared by the two threads: start report, stop request, signal ownership and the published
  // result. The analysis checks every direct access; one through a pointer (memcpy) escapes it.
  int32_t worker_started GUARDED_BY(mutex);
  int32_t stop_requested GUARDED_BY(mutex);
  int32_t accumulating GUARDED_BY(mutex);  // 1 while the caller's thread owns the signal buffers
  // Only entry 1, the phase, is written.
  float result_params[deflicker::kResultParamCapacity] GUARDED_BY(mutex);
  float mains_hz GUARDED_BY(mutex);  // 50, 60 or 90

  // Timing plan, made by the caller's thread. require_frames is stored outside the lock on every
  // plan attempt, a failed one included; dt_in_sec and fft_N are written under mutex by the one
  // successful attempt's commit, after require_frames and before the first hand-over. The worker
  // reads all three without the lock, only after a hand-over.
  float dt_in_sec;
  uint32_t fft_N;
  uint32_t require_frames;

  // Accumulation state of the caller's thread.
  int32_t frames_stitched;
  float row_mean[deflicker::kRowMeanCapacity];
  float signal[deflicker::kSignalCapacity];  // also the FFT's real part

  uint64_t ref_timestamp_us GUARDED_BY(mutex);  // time origin of the published result
  uint64_t accum_start_us;                      // first timestamp of the window being accumulated

  // The worker's FFT buffers.
  float fft_imag[deflicker::kSignalCapacity];
  float twiddle[deflicker::kSignalCapacity];
  uint32_t bit_rev[deflicker::kSignalCapacity];

  uint32_t frame_count;  // frames handled in the current window (caller's thread)
  // 1 until a timing plan succeeds: set by deflicker_init, cleared under mutex by the commit.
  int32_t plan_pending;
  uint32_t no_result GUARDED_BY(mutex);  // 1 until the first publication

  // Set by the hand-over, cleared when the worker ends the window. Tells a handed-over window
  // from the state before the first plan, where accumulating is 0 as well.
  uint16_t window_pending GUARDED_BY(mutex);
  // Signal index of the last row mean placed in the current window (0 before any). Written by
  // the caller's thread while it owns the signal, read by the worker after the hand-over: the
  // real samples of a window end here, and the phase is referred to their centre.
  uint16_t last_row_sample;
};

namespace deflicker {

// The instance's lock is taken and released through these helpers only, so that the analysis
// knows where it is held.
inline void lock_instance(DeflickerContext* ctx) ACQUIRE(ctx->mutex) NO_THREAD_SAFETY_ANALYSIS {
  pthread_mutex_lock(&ctx->mutex);
}

inline void unlock_instance(DeflickerContext* ctx) RELEASE(ctx->mutex) NO_THREAD_SAFETY_ANALYSIS {
  pthread_mutex_unlock(&ctx->mutex);
}

// Sleeps on one of the instance's wake-ups with the lock released and returns with it held
// again; the result is pthread_cond_wait's.
inline int wait_on_condition(DeflickerContext* ctx, pthread_cond_t* wake_up) REQUIRES(ctx->mutex) {
  return pthread_cond_wait(wake_up, &ctx->mutex);
}

}  // namespace deflicker

// The pending flag and the last row's index live in the tail padding: the record is as large as
// without them.
static_assert(sizeof(DeflickerContext) == (offsetof(DeflickerContext, no_result) +
                                           sizeof(uint32_t) + alignof(DeflickerContext) - 1) /
                                              alignof(DeflickerContext) * alignof(DeflickerContext),
              "window_pending and last_row_sample must fit into the record's tail padding");
static_assert(deflicker::kSignalCapacity - 1 <= UINT16_MAX, "a signal index fits 16 bits");
static_assert(offsetof(DeflickerContext, mutex) == 728, "DeflickerContext layout");
static_assert(offsetof(DeflickerContext, signal) - offsetof(DeflickerContext, row_mean) == 6144,
              "DeflickerContext layout");
static_assert(offsetof(DeflickerContext, ref_timestamp_us) - offsetof(DeflickerContext, signal) ==
                  262144,
              "DeflickerContext layout");
static_assert(offsetof(DeflickerContext, frame_count) - offsetof(DeflickerContext, fft_imag) ==
                  3 * 262144,
              "DeflickerContext layout");
#if defined(__aarch64__) && defined(__GLIBC__)
// On the target, glibc's mutex and condition variables take 48 bytes each.
static_assert(offsetof(DeflickerContext, worker_started) == 928, "DeflickerContext layout");
static_assert(offsetof(DeflickerContext, row_mean) == 992, "DeflickerContext layout");
static_assert(offsetof(DeflickerContext, signal) == 7136, "DeflickerContext layout");
static_assert(offsetof(DeflickerContext, ref_timestamp_us) == 269280, "DeflickerContext layout");
static_assert(offsetof(DeflickerContext, bit_rev) == 793584, "DeflickerContext layout");
static_assert(offsetof(DeflickerContext, no_result) == 1055736, "DeflickerContext layout");
static_assert(offsetof(DeflickerContext, window_pending) == 1055740, "DeflickerContext layout");
static_assert(offsetof(DeflickerContext, last_row_sample) == 1055742, "DeflickerContext layout");
static_assert(sizeof(DeflickerContext) == 1055744, "DeflickerContext size on the target");
#endif
