// The applier's state: one allocation holding the record, the copied decode table and the
// per-band tables, and the row kernels that apply one band's gain to one row.
#pragma once

#include <stdint.h>

#include "decode_table.h"
#include "deflicker_pipeline.h"
#include "plane_shape.h"

namespace deflicker_pipeline {

// Gains are bounded to 0 .. kMostGain before use.
inline constexpr float kMostGain = 16.0f;

// Sample values per 16-bit linear-light table step: 2^(depth - kTableBits) for deeper samples.
inline constexpr uint32_t kTableBits = 10;

// One band's gain on a row for the direct kernels, in fixed point: G = round(gain * 2^16),
// split as whole * 2^16 + fraction with a signed fraction in -2^15 .. 2^15 - 1. With d = x -
// neutral (neutral 0 for a light plane), the gain's result rounded halves up is
//   neutral + floor((d * G + 2^15) / 2^16) = neutral + d * whole + high + (low >> 15),
// high and low being the signed high and the low 16 bits of d * fraction: a signed high and a
// low multiply, which SSE2 and NEON have for 16-bit lanes (8-bit samples); 16-bit samples take
// the same in 32-bit lanes. The split is exact, so the result is x * gain taken to 1/65536.
struct RowGain {
  int32_t whole;     // 0 .. 16
  int32_t fraction;  // -32768 .. 32767
};

}  // namespace deflicker_pipeline

struct DeflickerApplier {
  deflicker_pipeline::PlaneShape shape;
  bool linear;                           // a decode table was given
  uint32_t neutral;                      // 2^(depth - 1): the chroma value without colour
  uint32_t table_shift;                  // 16-bit linear light: sample bits below the table index
  uint32_t table_entries;                // per band
  float* decode;                         // 2^depth entries, linear light only
  deflicker_pipeline::EndSlopes slopes;  // of decode
  // DEFLICKER_GAIN_BANDS x table_entries: uint8_t codes for 8-bit samples; int32_t codes for
  // 16-bit samples, which may lie beyond 0 .. max_value so that the interpolation between two
  // entries reaches the clamp where the curve does.
  void* tables;
  float gain[DEFLICKER_GAIN_BANDS];         // bounded gains of the light planes
  float chroma_gain[DEFLICKER_GAIN_BANDS];  // gains of the chroma planes
};
