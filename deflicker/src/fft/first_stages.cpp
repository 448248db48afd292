// The first four butterfly stages on lines of 16 samples. Sixteen lines are transposed into
// SIMD lanes (lane L holds line L, row p holds sample p of every line), so that each stage is a
// butterfly between whole rows with one twiddle per row, without shuffles inside a vector; the
// results are transposed back. Each butterfly is the shared expression with the table's own
// twiddle values; the input's imaginary parts enter as +0.0, the value clearing gives.
#include "first_stages.h"

#include <stddef.h>

#include "simd_transpose.h"

namespace deflicker {
namespace {

constexpr uint32_t kLine = kFirstStagesLine;

// Sixteen lines side by side: [p][lane] is sample p of line `lane`.
struct LinesInLanes {
  float re[kLine][kLine];
  float im[kLine][kLine];
};

// Transposes the 16 x 16 block at `from` (rows `from_stride` apart) into `to`.
void transpose16(const float* from, size_t from_stride, float (*to)[kLine]) {
  for (uint32_t row = 0; row < kLine; row += 4) {
    for (uint32_t column = 0; column < kLine; column += 4) {
      float* const out[4] = {&to[column][row], &to[column + 1][row], &to[column + 2][row],
                             &to[column + 3][row]};
      transpose_4x4(from + row * from_stride + column, from_stride, out);
    }
  }
}

// Two consecutive stages on rows a, b, c, d = rows[0..3] of every lane: the narrower stage's
// butterflies (a, b) and (c, d) with `narrow`, then the wider stage's (a, c) with `upper` and
// (b, d) with `lower`.
template <bool kFromRealSamples>
void stage_pair_on_rows(LinesInLanes& s, const uint32_t (&rows)[4], Twiddle narrow, Twiddle upper,
                        Twiddle lower) {
  stage_pair_run<kLine, kFromRealSamples>(s.re[rows[0]], s.im[rows[0]], s.re[rows[1]],
                                          s.im[rows[1]], s.re[rows[2]], s.im[rows[2]],
                                          s.re[rows[3]], s.im[rows[3]], SameTwiddle{narrow},
                                          SameTwiddle{upper}, SameTwiddle{lower}, kLine);
}

// Stages with half-spans 1 and 2 on samples 4q..4q+3 of every line, from real samples.
void stages_one_and_two(const FirstStageTwiddles& t, LinesInLanes& s) {
  for (uint32_t q = 0; q < 4; ++q) {
    stage_pair_on_rows<true>(s, {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3}, t.stage(1)[0],
                             t.stage(2)[0], t.stage(2)[1]);
  }
}

// Stages with half-spans 4 and 8 on samples q, q+4, q+8, q+12 of every line.
void stages_three_and_four(const FirstStageTwiddles& t, LinesInLanes& s) {
  for (uint32_t q = 0; q < 4; ++q) {
    stage_pair_on_rows<false>(s, {q, q + 4, q + 8, q + 12}, t.stage(4)[q], t.stage(8)[q],
                              t.stage(8)[q + 4]);
  }
}

// Transposes the 16 x 16 block in `from` back into rows `to_stride` apart at `to`.
void transpose_back(const float (*from)[kLine], float* to, size_t to_stride) {
  for (uint32_t row = 0; row < kLine; row += 4) {
    for (uint32_t column = 0; column < kLine; column += 4) {
      float* const out[4] = {to + column * to_stride + row, to + (column + 1) * to_stride + row,
                             to + (column + 2) * to_stride + row,
                             to + (column + 3) * to_stride + row};
      transpose_4x4(&from[row][column], kLine, out);
    }
  }
}

}  // namespace

FirstStageTwiddles::FirstStageTwiddles(const float* table, uint32_t n) {
  for (uint32_t half = 1; half < kLine; half *= 2) {
    for (uint32_t k = 0; k < half; ++k) {
      at[half - 1 + k] = twiddle_entry(table, k * (n / (2 * half)));
    }
  }
}

void run_first_four_stages(float* re, float* im, uint32_t length, const FirstStageTwiddles& t) {
  LinesInLanes lanes;
  for (uint32_t chunk = 0; chunk < length; chunk += kFirstStagesChunk) {
    transpose16(re + chunk, kLine, lanes.re);
    stages_one_and_two(t, lanes);
    stages_three_and_four(t, lanes);
    transpose_back(lanes.re, re + chunk, kLine);
    transpose_back(lanes.im, im + chunk, kLine);
  }
}

}  // namespace deflicker
