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

}  // namespace deflicker_pipeline
