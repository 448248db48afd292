// Decode tables: the linear light of every sample value, as a caller builds them once from its
// transfer function. The checks, and the search that inverts a table.
#pragma once

#include <stdint.h>

namespace deflicker_pipeline {

// True for `entries` finite, non-decreasing values whose last one is above 0.
bool decode_table_usable(const float* decode, uint32_t entries);

// The first value in from .. last whose light is at least `light`, or last + 1 when there is
// none; the caller knows that the answer is not below `from`. The search gallops from `from`,
// so a caller that asks for rising lights and passes its previous answer pays a step or two per
// call, and the answer is the same as a search from 0.
uint32_t first_not_below(const float* decode, uint32_t last, uint32_t from, float light);

// The sample value whose light is nearest `light` (halves to the larger value), given `above`,
// the first value whose light is at least `light` (first_not_below). Inline: the per-band
// tables ask it for every entry of every band, every frame.
inline uint32_t nearest_code(const float* decode, uint32_t last, uint32_t above, float light) {
  if (above > last) return last;
  if (above == 0) return 0;
  const float over = decode[above] - light;
  const float under = light - decode[above - 1];
  return under < over ? above - 1 : above;
}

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
