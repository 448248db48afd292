// The probe's reads and writes of the instance record, each under the instance's lock where the
// library's threads share the field.
#include "instance_probe.h"

#include <pthread.h>
#include <time.h>

#include "context.h"

namespace deflicker_probe {
namespace {

timespec deadlineAfter(int seconds) {
  timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += seconds;
  return deadline;
}

}  // namespace

Published published(DeflickerContext* ctx) {
  pthread_mutex_lock(&ctx->mutex);
  const Published state{ctx->no_result == 0, ctx->accumulating == 1,
                        Result{ctx->mains_hz, ctx->result_params[1], ctx->ref_timestamp_us}};
  pthread_mutex_unlock(&ctx->mutex);
  return state;
}

bool windowPending(DeflickerContext* ctx) {
  pthread_mutex_lock(&ctx->mutex);
  const bool pending = ctx->window_pending != 0;
  pthread_mutex_unlock(&ctx->mutex);
  return pending;
}

// The worker clears window_pending and signals result_cond in one critical section.
bool waitForWindowEnd(DeflickerContext* ctx, int timeout_seconds) {
  const timespec deadline = deadlineAfter(timeout_seconds);
  pthread_mutex_lock(&ctx->mutex);
  int rc = 0;
  while (ctx->window_pending != 0 && rc == 0) {
    rc = pthread_cond_timedwait(&ctx->result_cond, &ctx->mutex, &deadline);
  }
  const bool ended = ctx->window_pending == 0;
  pthread_mutex_unlock(&ctx->mutex);
  return ended;
}

TimingPlan timingPlan(const DeflickerContext* ctx) {
  return TimingPlan{ctx->plan_pending != 0, ctx->dt_in_sec, ctx->fft_N, ctx->require_frames};
}

size_t contextSize() {
  return sizeof(DeflickerContext);
}

void publishResult(DeflickerContext* ctx, const Result& result) {
  pthread_mutex_lock(&ctx->mutex);
  ctx->mains_hz = result.mains_hz;
  ctx->result_params[1] = result.phase;
  ctx->ref_timestamp_us = result.ref_timestamp_us;
  ctx->no_result = 0;
  pthread_mutex_unlock(&ctx->mutex);
}

void withholdSignal(DeflickerContext* ctx) {
  pthread_mutex_lock(&ctx->mutex);
  ctx->accumulating = 0;
  pthread_mutex_unlock(&ctx->mutex);
}

void restartWindow(DeflickerContext* ctx) {
  ctx->frame_count = 0;
  ctx->frames_stitched = 0;
}

}  // namespace deflicker_probe
