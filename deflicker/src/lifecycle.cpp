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
  pthread_mutex_lock(&ctx->mutex);
  ctx->stop_requested = 1;
  pthread_cond_signal(&ctx->request_cond);
  pthread_mutex_unlock(&ctx->mutex);
  pthread_join(ctx->worker_thread, nullptr);
}

bool await_worker_start(DeflickerContext* ctx) {
  pthread_mutex_lock(&ctx->mutex);
  while (!ctx->worker_started) {
    if (pthread_cond_wait(&ctx->started_cond, &ctx->mutex) != 0) {
      puts("pthread_cond_wait failed!");
      pthread_mutex_unlock(&ctx->mutex);
      return false;
    }
  }
  pthread_mutex_unlock(&ctx->mutex);
  return true;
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
  if (!start_worker(ctx)) {
    release_context(ctx);
    return -1;
  }
  if (!await_worker_start(ctx)) {
    stop_worker(ctx);
    release_context(ctx);
    return -1;
  }
  ctx->plan_pending = 1;
  ctx->no_result = 1;
  return 0;
}

int32_t deflicker_deinit(DeflickerContext* ctx) {
  stop_worker(ctx);
  release_context(ctx);
  return 0;
}
