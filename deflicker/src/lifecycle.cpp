// Creation and destruction of an instance: one zero-filled context, its lock and wake-ups, and
// the worker thread with its start and stop handshakes.
#include <math.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "context.h"
#include "worker.h"

namespace {

using deflicker::lock_instance;
using deflicker::unlock_instance;
using deflicker::wait_on_condition;

// The observation-time search needs both to be positive, finite numbers.
bool timing_config_usable(const DeflickerConfig& config) {
  const auto positiveFinite = [](float value) { return value > 0.0f && isfinite(value); };
  return positiveFinite(config.freq_resolution_hz) && positiveFinite(config.frame_rate);
}

void init_sync_objects(DeflickerContext* ctx) {
  pthread_mutex_init(&ctx->mutex, nullptr);
  pthread_cond_init(&ctx->started_cond, nullptr);
  pthread_cond_init(&ctx->request_cond, nullptr);
  pthread_cond_init(&ctx->result_cond, nullptr);
}

void release_context(DeflickerContext* ctx) {
  pthread_cond_destroy(&ctx->result_cond);
  pthread_cond_destroy(&ctx->request_cond);
  pthread_cond_destroy(&ctx->started_cond);
  pthread_mutex_destroy(&ctx->mutex);
  free(ctx);
}

// Asks for scheduling priority 1. The policy and its inheritance stay at their defaults and the
// results are ignored: the worker runs with what it inherits wherever the request has no effect.
void request_worker_priority(pthread_attr_t* attr) {
  pthread_attr_init(attr);
  sched_param param;
  pthread_attr_getschedparam(attr, &param);
  param.sched_priority = 1;
  pthread_attr_setschedparam(attr, &param);
}

bool start_worker(DeflickerContext* ctx) {
  pthread_attr_t attr;
  request_worker_priority(&attr);
  const int rc = pthread_create(&ctx->worker_thread, &attr, deflicker::run_flicker_worker, ctx);
  pthread_attr_destroy(&attr);
  return rc == 0;
}

// Wakes the worker with a stop request, whether it sleeps or detects, and joins it.
void stop_worker(DeflickerContext* ctx) {
  lock_instance(ctx);
  ctx->stop_requested = 1;
  pthread_cond_signal(&ctx->request_cond);
  unlock_instance(ctx);
  pthread_join(ctx->worker_thread, nullptr);
}

bool await_worker_start(DeflickerContext* ctx) {
  lock_instance(ctx);
  while (!ctx->worker_started) {
    if (wait_on_condition(ctx, &ctx->started_cond) != 0) {
      puts("pthread_cond_wait failed!");
      unlock_instance(ctx);
      return false;
    }
  }
  unlock_instance(ctx);
  return true;
}

// The instance waits for its first plan and has no result yet: every table is all ones until
// the worker publishes, and no_result is published state like the result itself.
void open_instance(DeflickerContext* ctx) {
  ctx->plan_pending = 1;
  lock_instance(ctx);
  ctx->no_result = 1;
  unlock_instance(ctx);
}

// A failed creation leaves the caller's handle null rather than pointing to the freed context:
// a caller that cleans up after a failure then cannot free it a second time.
int32_t fail_after_allocation(DeflickerContext* ctx, DeflickerContext** handle) {
  release_context(ctx);
  *handle = nullptr;
  return -1;
}

}  // namespace

int32_t deflicker_init(const DeflickerConfig* config, DeflickerContext** handle) {
  if (!timing_config_usable(*config)) {
    printf("not supported freq_resolution_hz: %g, frame_rate: %g, both should be positive finite\n",
           config->freq_resolution_hz, config->frame_rate);
    return -1;
  }
  printf("trying to allocate size %d\n", static_cast<int>(sizeof(DeflickerContext)));
  auto* ctx = static_cast<DeflickerContext*>(calloc(1, sizeof(DeflickerContext)));
  if (ctx == nullptr) return -1;
  *handle = ctx;
  memcpy(&ctx->config, config, sizeof(DeflickerConfig));
  init_sync_objects(ctx);
  if (!start_worker(ctx)) return fail_after_allocation(ctx, handle);
  if (!await_worker_start(ctx)) {
    stop_worker(ctx);
    return fail_after_allocation(ctx, handle);
  }
  open_instance(ctx);
  return 0;
}

int32_t deflicker_deinit(DeflickerContext* ctx) {
  stop_worker(ctx);
  release_context(ctx);
  return 0;
}
