// Checks and inversion of decode tables, and the linear-light table of the statistics.
#include "decode_table.h"

#include <math.h>

#include "plane_shape.h"
#include "saturate.h"

namespace deflicker_pipeline {

// Rejects null or empty tables, NaN or infinite values and any drop between neighbours, because
// the searches below need non-decreasing values; a last value above 0 lets deflicker_linear_table
// divide by white.
bool decode_table_usable(const float* decode, uint32_t entries) {
  if (decode == nullptr || entries == 0) return false;
  for (uint32_t i = 0; i < entries; ++i) {
    if (!isfinite(decode[i])) return false;
    if (i > 0 && decode[i] < decode[i - 1]) return false;
  }
  return decode[entries - 1] > 0.0f;
}

// A galloping search: steps of 1, 2, 4 ... from `from` until the light is reached, then a
// binary search within the last step.
uint32_t first_not_below(const float* decode, uint32_t last, uint32_t from, float light) {
  uint32_t low = from;
  uint32_t step = 1;
  uint32_t high = from;
  // From 0 the probes are 0, 1, 3, 7, 15 ...; on exit every value before `low` is below the light
  // and `high` reaches it or lies past the table.
  while (high <= last && decode[high] < light) {
    low = high + 1;
    high = high + step;
    step *= 2;
  }
  // Capping at last + 1 lets the bisection answer last + 1 when no value reaches the light.
  if (high > last) high = last + 1;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (decode[middle] < light) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

double code_of_light(const float* decode, uint32_t last, double light) {
  // The negated test also sends NaN to 0.
  if (!(light > static_cast<double>(decode[0]))) return 0.0;
  if (light >= static_cast<double>(decode[last])) return last;
  const uint32_t above = first_not_below(decode, last, 0, static_cast<float>(light));
  if (above == 0) return 0.0;
  const double low = decode[above - 1];
  const double high = decode[above];
  // A flat step counts as reached at its top. Example: decode[2] = 0.1, decode[3] = 0.3, light 0.2
  // gives above 3 and code 2.5.
  const double fraction = high > low ? (light - low) / (high - low) : 1.0;
  return (above - 1) + (fraction < 1.0 ? fraction : 1.0);
}

// The rise of the first step (from black) or the last step (to white) that rises at all.
static double end_slope(const float* decode, uint32_t last, bool top) {
  // An all-flat table yields 0, and extended_code_of_light then clamps instead of extending.
  for (uint32_t step = 0; step < last; ++step) {
    const uint32_t low = top ? last - 1 - step : step;
    const double rise = static_cast<double>(decode[low + 1]) - decode[low];
    if (rise > 0.0) return rise;
  }
  return 0.0;
}

EndSlopes end_slopes(const float* decode, uint32_t last) {
  return EndSlopes{end_slope(decode, last, false), end_slope(decode, last, true)};
}

double extended_code_of_light(const float* decode, uint32_t last, const EndSlopes& slopes,
                              double light) {
  if (light > static_cast<double>(decode[last])) {
    // Example: last 255, decode[255] = 1.0, top 0.01, light 1.02 gives code 257.
    return slopes.top > 0.0 ? last + (light - decode[last]) / slopes.top : last;
  }
  if (light < static_cast<double>(decode[0])) {
    return slopes.bottom > 0.0 ? (light - decode[0]) / slopes.bottom : 0.0;
  }
  return code_of_light(decode, last, light);
}

}  // namespace deflicker_pipeline

extern "C" int deflicker_linear_table(const float* decode, uint32_t depth, uint16_t* table) {
  using namespace deflicker_pipeline;
  // Depth 1 to 16 keeps the top entry, 2^depth - 1, within uint16_t.
  if (depth < 1 || depth > 16 || table == nullptr) return -1;
  const uint32_t entries = 1u << depth;
  if (!decode_table_usable(decode, entries)) return -1;
  const double white = decode[entries - 1];
  const double scale = static_cast<double>(entries - 1);
  for (uint32_t i = 0; i < entries; ++i) {
    // Light divided by white, so white maps to the top entry.
    table[i] = round_to<uint16_t>(static_cast<double>(decode[i]) / white * scale);
  }
  return 0;
}
