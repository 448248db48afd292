// Decode tables: the linear light of every sample value, as a caller builds them once from its
// transfer function. The checks, and the search that inverts a table.
#pragma once

#include <stdint.h>

namespace deflicker_pipeline {

// True for `entries` finite, non-decreasing values whose last one is above 0.
bool decode_table_usable(const float* decode, uint32_t entries);

// The sample value whose light is nearest `light` (halves to the larger value), searched in
// decode[from .. last]; the caller knows that the answer is not below `from`.
uint32_t nearest_code(const float* decode, uint32_t last, uint32_t from, float light);

// The sample value, with a fraction, whose light is `light`: linear between neighbouring
// values, clamped to 0 .. last.
double code_of_light(const float* decode, uint32_t last, double light);

// The same, with the first and the last step of the table extended beyond its ends: a light
// below black or above white gets a code below 0 or above `last`, so that a curve interpolated
// between table entries bends into the clamp where it should, not at the next entry.
// The end steps are the first and the last step that rise at all, found once by end_slopes.
struct EndSlopes {
  double bottom;  // light per code at black
  double top;     // light per code at white
};
EndSlopes end_slopes(const float* decode, uint32_t last);
double extended_code_of_light(const float* decode, uint32_t last, const EndSlopes& slopes,
                              double light);

}  // namespace deflicker_pipeline
