// Row-signal accumulation: each statistics row is one sample, dt_in_sec apart. The K-th placed
// frame of a window owns the slot from K frame periods (rounded to a sample) to the next one: its
// row means, then a gap until the next frame starts, held at its last row mean until the next
// frame replaces the hold with a straight line.
#include "accumulate.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

#include <limits>

#include "context.h"
#include "saturate.h"
#include "simd_transpose.h"
#include "timing_plan.h"

namespace deflicker {
namespace {

float mean_of_row(const int32_t* counts, const int32_t* sums, uint32_t regions_per_row) {
  if (regions_per_row == 0) return std::numeric_limits<float>::quiet_NaN();
  float countTotal = 0.0f;
  float sumTotal = 0.0f;
  for (uint32_t c = 0; c < regions_per_row; ++c) {
    countTotal += static_cast<float>(counts[c]);
    sumTotal += static_cast<float>(sums[c]);
  }
  return sumTotal / countTotal;
}

// Rows summed side by side, eight at a time. Each row keeps its own single-precision sums in
// index order, so every mean is the same to the last bit; only the additions of different rows,
// which do not depend on each other, run together: four rows in the SIMD lanes of one vector,
// and two such groups of four interleaved so that their additions overlap.
constexpr uint32_t kLanes = 4;
constexpr uint32_t kRowsSideBySide = 2 * kLanes;

// Adds columns first .. first + 3 of four rows to their totals, column after column: the 4 x 4
// block is converted row by row and transposed so that each vector holds one column.
inline void add_four_columns(const int32_t* values, size_t columns, size_t first, float* totals) {
  float block[kLanes][4];
  for (uint32_t row = 0; row < kLanes; ++row) {
    for (uint32_t k = 0; k < 4; ++k) {
      block[row][k] = static_cast<float>(values[row * columns + first + k]);
    }
  }
  float column[4][kLanes];
  float* const out[4] = {column[0], column[1], column[2], column[3]};
  transpose_4x4(&block[0][0], 4, out);
  for (uint32_t k = 0; k < 4; ++k) {
    for (uint32_t row = 0; row < kLanes; ++row) totals[row] += column[k][row];
  }
}

void row_means_side_by_side(const int32_t* counts, const int32_t* sums, size_t columns,
                            float* row_mean) {
  float countTotal[kRowsSideBySide] = {};
  float sumTotal[kRowsSideBySide] = {};
  const size_t secondGroup = kLanes * columns;
  size_t c = 0;
  for (; c + 4 <= columns; c += 4) {
    add_four_columns(counts, columns, c, countTotal);
    add_four_columns(counts + secondGroup, columns, c, countTotal + kLanes);
    add_four_columns(sums, columns, c, sumTotal);
    add_four_columns(sums + secondGroup, columns, c, sumTotal + kLanes);
  }
  for (; c < columns; ++c) {
    for (uint32_t row = 0; row < kRowsSideBySide; ++row) {
      countTotal[row] += static_cast<float>(counts[row * columns + c]);
      sumTotal[row] += static_cast<float>(sums[row * columns + c]);
    }
  }
  for (uint32_t row = 0; row < kRowsSideBySide; ++row) {
    row_mean[row] = sumTotal[row] / countTotal[row];
  }
}

void compute_row_means(const DeflickerFrameStats& stats, float* row_mean) {
  const size_t columns = stats.regions_per_row;
  uint32_t r = 0;
  if (columns != 0) {
    for (; r + kRowsSideBySide <= stats.row_num; r += kRowsSideBySide) {
      const size_t rowStart = r * columns;
      row_means_side_by_side(stats.counts + rowStart, stats.sums + rowStart, columns, row_mean + r);
    }
  }
  for (; r < stats.row_num; ++r) {
    const size_t rowStart = r * columns;
    row_mean[r] =
        mean_of_row(stats.counts + rowStart, stats.sums + rowStart, stats.regions_per_row);
  }
}

// Slot K starts K frame periods after the window's first sample, rounded to the nearest sample.
// The fraction of a frame period is kept: dropping it every frame would let the stitched time
// axis drift from the frames' true times, shifting the frequency and the phase found in it.
uint32_t slot_start(uint32_t slot, float samples_per_period) {
  return saturating_cast<uint32_t>(static_cast<float>(slot) * samples_per_period + 0.5f);
}

// A frame is placed when it has rows, no more than the whole samples of a frame period, and its
// rows and the hold fill up to the next slot lie in the signal.
bool slot_fits(uint32_t start, uint32_t next_start, uint32_t whole_samples, uint32_t row_num) {
  const uint64_t rowsEnd = static_cast<uint64_t>(start) + row_num;
  const uint64_t slotEnd = next_start > rowsEnd ? next_start : rowsEnd;
  return row_num != 0 && row_num <= whole_samples && slotEnd <= kSignalCapacity;
}

// Replaces the gap samples after signal[last] by a straight line toward next_mean; the end
// points are not rewritten.
void interpolate_gap(float* signal, uint32_t last, uint32_t gap, float next_mean) {
  const float start = signal[last];
  const float step = (next_mean - start) / static_cast<float>(gap + 1);
  for (uint32_t k = 1; k <= gap; ++k) signal[last + k] = fmaf(static_cast<float>(k), step, start);
}

// Rows go to start .. start + R - 1; the gap since the previous placed frame's last row becomes a
// line toward this frame's first row, and the samples up to the next slot hold its last row.
void place_frame(DeflickerContext* ctx, bool first_in_window, uint32_t start, uint32_t next_start,
                 uint32_t row_num) {
  const float* means = ctx->row_mean;
  if (!first_in_window) {
    const uint32_t last = ctx->last_row_sample;
    const uint32_t gap = start > last + 1 ? start - last - 1 : 0;
    interpolate_gap(ctx->signal, last, gap, means[0]);
  }
  memcpy(ctx->signal + start, means, row_num * sizeof(float));
  const float hold = means[row_num - 1];
  for (uint32_t i = start + row_num; i < next_start; ++i) ctx->signal[i] = hold;
  ctx->last_row_sample = static_cast<uint16_t>(start + row_num - 1);
}

}  // namespace

void accumulate_frame(DeflickerContext* ctx, const DeflickerFrameStats* stats) {
  if (ctx->frame_count == 0) {
    ctx->accum_start_us = stats->timestamp_us;
    ctx->last_row_sample = 0;
  }
  const float samplesPerPeriod =
      exact_samples_per_frame_period(ctx->dt_in_sec, ctx->config.frame_rate);
  const uint32_t wholeSamples = saturating_cast<uint32_t>(samplesPerPeriod);
  compute_row_means(*stats, ctx->row_mean);
  const uint32_t slot = static_cast<uint32_t>(ctx->frames_stitched);
  const uint32_t start = slot_start(slot, samplesPerPeriod);
  const uint32_t nextStart = slot_start(slot + 1, samplesPerPeriod);
  if (slot_fits(start, nextStart, wholeSamples, stats->row_num)) {
    place_frame(ctx, slot == 0, start, nextStart, stats->row_num);
    ctx->frames_stitched += 1;
  }
  ctx->frame_count += 1;
}

}  // namespace deflicker
