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

// One band's gain on a row for the direct kernels, in fixed point with 16 fraction bits:
// neutral + (x - neutral) * gain + 1/2 = x * (whole + fraction / 2^16) + (offset + offset_fraction
// / 2^16), so that the result, rounded down, is x * gain rounded halves up. The parts keep every
// product within 16 bits for 8-bit samples (a high and a low multiply, which vectorise on SSE2
// and NEON alike) and within 32 bits for 16-bit samples.
struct RowGain {
  uint32_t whole;            // integer part of the gain: 0 .. 16
  uint32_t fraction;         // its fraction, in 1/65536
  int32_t offset;            // integer part of neutral * (1 - gain) + 1/2, rounded down
  uint32_t offset_fraction;  // its fraction, in 1/65536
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
