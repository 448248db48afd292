// The per-frame path on the caller's thread: row limit, timing plan on the first frames, a
// snapshot of the published result, window gating (accumulate the frame or hand the full window
// to the worker), and the output table. It never waits for the worker, only for the lock.
#include <pthread.h>
#include <stdio.h>

#include "accumulate.h"
#include "context.h"
#include "gain_table.h"
#include "result_snapshot.h"
#include "timing_plan.h"

namespace {

using deflicker::kSnapshotParams;
using deflicker::lock_instance;
using deflicker::ResultSnapshot;
using deflicker::unlock_instance;

// Copies the latest publication under the lock: the leading result_param_count entries of
// result_params, but never more than the snapshot holds. Element by element rather than by
// memcpy, so that the thread-safety analysis sees the reads.
ResultSnapshot take_snapshot(DeflickerContext* ctx) {
  const uint32_t requested = ctx->config.result_param_count;
  const uint32_t count = requested < kSnapshotParams ? requested : kSnapshotParams;
  ResultSnapshot snapshot = {};
  lock_instance(ctx);
  snapshot.mains_hz = ctx->mains_hz;
  for (uint32_t i = 0; i < count; ++i) snapshot.result_params[i] = ctx->result_params[i];
  snapshot.ref_timestamp_us = ctx->ref_timestamp_us;
  snapshot.no_result = ctx->no_result;
  unlock_instance(ctx);
  return snapshot;
}

bool signal_owned_by_caller(DeflickerContext* ctx) {
  lock_instance(ctx);
  const bool owned = ctx->accumulating == 1;
  unlock_instance(ctx);
  return owned;
}

// Gives the signal to the worker and wakes it; the frame itself is not accumulated.
void hand_over_window(DeflickerContext* ctx) {
  ctx->frame_count = 0;
  ctx->frames_stitched = 0;
  lock_instance(ctx);
  ctx->accumulating = 0;
  ctx->window_pending = 1;
  pthread_cond_signal(&ctx->request_cond);
  unlock_instance(ctx);
}

// A window holds M - 1 frames, M = max(min_frames, require_frames); the frame after them hands
// it over. Frames arriving while the worker owns the signal are skipped.
void gate_frame(DeflickerContext* ctx, const DeflickerFrameStats* stats) {
  const uint32_t minFrames = ctx->config.min_frames;
  const uint32_t windowFrames = minFrames > ctx->require_frames ? minFrames : ctx->require_frames;
  if (ctx->frame_count + 1 >= windowFrames) {
    hand_over_window(ctx);
    return;
  }
  if (signal_owned_by_caller(ctx)) deflicker::accumulate_frame(ctx, stats);
}

void write_gain_table(const DeflickerContext* ctx, const DeflickerFrameStats* stats,
                      uint32_t target_frame_id, const ResultSnapshot& snapshot,
                      DeflickerGainTable* out) {
  out->header[0] = 1;
  out->header[1] = 1;
  if (snapshot.no_result) {
    for (float& gain : out->gain) gain = 1.0f;
    return;
  }
  deflicker::build_gain_table(ctx->config, snapshot, *stats, target_frame_id, out->gain);
}

}  // namespace

int32_t deflicker_process(DeflickerContext* ctx, const DeflickerFrameStats* stats,
                          uint32_t target_frame_id, DeflickerGainTable* out) {
  if (stats->row_num > DEFLICKER_ROW_NUM_MAX) {
    printf("not supported row_num: %d, should be less than %d\n", static_cast<int>(stats->row_num),
           DEFLICKER_ROW_NUM_MAX);
    return -1;
  }
  if (ctx->plan_pending && !deflicker::make_timing_plan(ctx, stats->region_height)) return -1;
  const ResultSnapshot snapshot = take_snapshot(ctx);
  gate_frame(ctx, stats);
  write_gain_table(ctx, stats, target_frame_id, snapshot, out);
  return 0;
}
