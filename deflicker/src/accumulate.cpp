// Row-signal accumulation: each statistics row is one sample, dt_in_sec apart. A placed frame
// owns one slot of num_data_between_sof samples: its row means, then a gap until the next frame
// starts, held at its last row mean until the next frame replaces the hold with a straight line.
#include "accumulate.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

#include <limits>

#include "context.h"
#include "timing_plan.h"

namespace deflicker {
namespace {

float rowMean(const int32_t* counts, const int32_t* sums, uint32_t regions_per_row) {
  if (regions_per_row == 0) return std::numeric_limits<float>::quiet_NaN();
  float countTotal = 0.0f;
  float sumTotal = 0.0f;
  for (uint32_t c = 0; c < regions_per_row; ++c) {
    countTotal += static_cast<float>(counts[c]);
    sumTotal += static_cast<float>(sums[c]);
  }
  return sumTotal / countTotal;
}

void computeRowMeans(const DeflickerFrameStats& stats, float* row_mean) {
  const size_t columns = stats.regions_per_row;
  for (uint32_t r = 0; r < stats.row_num; ++r) {
    const size_t rowStart = r * columns;
    row_mean[r] = rowMean(stats.counts + rowStart, stats.sums + rowStart, stats.regions_per_row);
  }
}

// A frame is placed when it has rows, they fit into its slot, and the slot lies in the signal.
bool slotFits(uint32_t slot, uint32_t slot_length, uint32_t row_num) {
  const uint64_t slotEnd = (static_cast<uint64_t>(slot) + 1) * slot_length;
  return row_num != 0 && row_num <= slot_length && slotEnd <= kSignalCapacity;
}

uint32_t slotStart(uint32_t slot, uint32_t slot_length) {
  return slot * slot_length;
}

// Replaces the gap samples after signal[last] by a straight line toward next_mean; the end
// points are not rewritten.
void interpolateGap(float* signal, uint32_t last, uint32_t gap, float next_mean) {
  const float start = signal[last];
  const float step = (next_mean - start) / static_cast<float>(gap + 1);
  for (uint32_t k = 1; k <= gap; ++k) signal[last + k] = fmaf(static_cast<float>(k), step, start);
}

void placeFrame(DeflickerContext* ctx, uint32_t slot, uint32_t slot_length, uint32_t row_num) {
  const uint32_t base = slotStart(slot, slot_length);
  const uint32_t gap = slot_length - row_num;
  const float* means = ctx->row_mean;
  if (slot > 0) interpolateGap(ctx->signal, base - gap - 1, gap, means[0]);
  memcpy(ctx->signal + base, means, row_num * sizeof(float));
  const float hold = means[row_num - 1];
  for (uint32_t i = base + row_num; i < base + slot_length; ++i) ctx->signal[i] = hold;
  ctx->last_row_sample = static_cast<uint16_t>(base + row_num - 1);
}

}  // namespace

void accumulate_frame(DeflickerContext* ctx, const DeflickerFrameStats* stats) {
  if (ctx->frame_count == 0) {
    ctx->accum_start_us = stats->timestamp_us;
    ctx->last_row_sample = 0;
  }
  const uint32_t slotLength = samplesPerFramePeriod(ctx->dt_in_sec, ctx->config.frame_rate);
  computeRowMeans(*stats, ctx->row_mean);
  const uint32_t slot = static_cast<uint32_t>(ctx->frames_stitched);
  if (slotFits(slot, slotLength, stats->row_num)) {
    placeFrame(ctx, slot, slotLength, stats->row_num);
    ctx->frames_stitched += 1;
  }
  ctx->frame_count += 1;
}

}  // namespace deflicker
