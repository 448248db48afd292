// Looks into a libdeflicker instance the way its worker does, under the instance's own lock:
// whether a handed-over window is still being detected, and what has been published. Every wait
// has a deadline.
#pragma once

#include <pthread.h>
#include <time.h>

#include "context.h"

namespace robustness {

inline timespec deadlineAfter(time_t seconds) {
  timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += seconds;
  return deadline;
}

// After a successful timing plan the worker owns the signal exactly while accumulating is 0.
inline bool windowInWorker(const DeflickerContext* ctx) {
  return ctx->plan_pending == 0 && ctx->accumulating == 0;
}

// Waits until no handed-over window is left undetected; false when the deadline passed first.
inline bool waitForPublication(DeflickerContext* ctx, time_t seconds) {
  const timespec deadline = deadlineAfter(seconds);
  pthread_mutex_lock(&ctx->mutex);
  bool inTime = true;
  while (inTime && windowInWorker(ctx)) {
    inTime = pthread_cond_timedwait(&ctx->result_cond, &ctx->mutex, &deadline) == 0 ||
             !windowInWorker(ctx);
  }
  pthread_mutex_unlock(&ctx->mutex);
  return inTime;
}

inline bool windowPending(DeflickerContext* ctx) {
  pthread_mutex_lock(&ctx->mutex);
  const bool pending = windowInWorker(ctx);
  pthread_mutex_unlock(&ctx->mutex);
  return pending;
}

struct Published {
  bool any;
  float mains_hz;
  uint64_t ref_timestamp_us;  // first timestamp of the window the result came from
};

inline Published published(DeflickerContext* ctx) {
  pthread_mutex_lock(&ctx->mutex);
  const Published result{ctx->no_result == 0, ctx->mains_hz, ctx->ref_timestamp_us};
  pthread_mutex_unlock(&ctx->mutex);
  return result;
}

}  // namespace robustness
