// Decode tables for the module's tests: the linear light of every sample value, as a caller
// builds them from a transfer function.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pipeline_test {

// A pure power law over the full range.
inline std::vector<float> powerLawDecode(uint32_t depth, double gamma) {
  const uint32_t entries = 1u << depth;
  std::vector<float> decode(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    decode[i] = static_cast<float>(std::pow(i / double(entries - 1), gamma));
  }
  return decode;
}

// The sRGB curve: a straight toe and a power law above it.
inline std::vector<float> srgbDecode(uint32_t depth) {
  const uint32_t entries = 1u << depth;
  std::vector<float> decode(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    const double v = i / double(entries - 1);
    decode[i] = static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return decode;
}

// Limited-range video (black at 16, white at 235, scaled to the depth) coded by a power law of
// 2.2: the footroom below black all decodes to 0, a flat step of the table, and the headroom
// above white goes on rising.
inline std::vector<float> limitedRangeDecode(uint32_t depth) {
  const uint32_t entries = 1u << depth;
  const double black = 16 << (depth - 8), white = 235 << (depth - 8);
  std::vector<float> decode(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    const double v = std::max(0.0, (i - black) / (white - black));
    decode[i] = static_cast<float>(std::pow(v, 2.2));
  }
  return decode;
}

}  // namespace pipeline_test
