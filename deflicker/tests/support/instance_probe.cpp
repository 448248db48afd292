// The probe's reads and writes of the instance record, each under the instance's lock where the
// library's threads share the field.
#include "instance_probe.h"

#include <pthread.h>
#include <time.h>

#include "context.h"

namespace deflicker_probe {
namespace {

using deflicker::lock_instance;
using deflicker::unlock_instance;

// An absolute CLOCK_REALTIME time, the clock pthread_cond_timedwait uses unless its condition was
// set to another; the nanoseconds stay as read.
timespec deadlineAfter(int seconds) {
  timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += seconds;
  return deadline;
}

}  // namespace

// All five values are copied in one critical section, so a reader never sees a result mixed from
// two publications.
Published published(DeflickerContext* ctx) {
  lock_instance(ctx);
  const Published state{ctx->no_result == 0, ctx->accumulating == 1,
                        Result{ctx->mains_hz, ctx->result_params[1], ctx->ref_timestamp_us}};
  unlock_instance(ctx);
  return state;
}

bool windowPending(DeflickerContext* ctx) {
  lock_instance(ctx);
  const bool pending = ctx->window_pending != 0;
  unlock_instance(ctx);
  return pending;
}

// The worker clears window_pending and signals result_cond in one critical section.
bool waitForWindowEnd(DeflickerContext* ctx, int timeout_seconds) {
  const timespec deadline = deadlineAfter(timeout_seconds);
  lock_instance(ctx);
  int rc = 0;
  // The loop tests the flag rather than trusting a wakeup, since a wait can return spuriously; any
  // nonzero rc, such as ETIMEDOUT, ends it.
  while (ctx->window_pending != 0 && rc == 0) {
    rc = pthread_cond_timedwait(&ctx->result_cond, &ctx->mutex, &deadline);
  }
  // Read again under the lock, so a window that ended just as the deadline passed still counts as
  // ended.
  const bool ended = ctx->window_pending == 0;
  unlock_instance(ctx);
  return ended;
}

// No lock is taken, because only the caller's thread writes the plan.
TimingPlan timingPlan(const DeflickerContext* ctx) {
  return TimingPlan{ctx->plan_pending != 0, ctx->dt_in_sec, ctx->fft_N, ctx->require_frames};
}

size_t contextSize() {
  return sizeof(DeflickerContext);
}

void publishResult(DeflickerContext* ctx, const Result& result) {
  lock_instance(ctx);
  ctx->mains_hz = result.mains_hz;
  ctx->result_params[1] = result.phase;
  ctx->ref_timestamp_us = result.ref_timestamp_us;
  // no_result is cleared while the lock is still held; accumulating and window_pending are left as
  // they were.
  ctx->no_result = 0;
  unlock_instance(ctx);
}

void withholdSignal(DeflickerContext* ctx) {
  lock_instance(ctx);
  ctx->accumulating = 0;
  unlock_instance(ctx);
}

// No lock is taken, because both counters belong to the caller's thread between frames.
void restartWindow(DeflickerContext* ctx) {
  ctx->frame_count = 0;
  ctx->frames_stitched = 0;
}

}  // namespace deflicker_probe
