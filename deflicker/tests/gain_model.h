// Double-precision model of the compensation gains, written apart from the library's code: the
// light is |cos| at the published frequency and phase, taken at each band's start after the
// reference time (no exposure term), each band's gain is its reciprocal capped at 2, smoothed
// over seven neighbouring bands with the ends repeated.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace deflicker_test {

struct GainModelInput {
  double band_step_us;  // time between neighbouring bands
  uint64_t frame_time_us;
  uint64_t ref_time_us;
  uint32_t frame_distance;
  double phase;
  double mains_hz;
  double frame_rate;
  double amplitude;
  double offset;
};

// Whole microseconds of band i after the frame's first band (i x step, rounded half up).
inline uint64_t modelBandOffset(int band, double band_step_us) {
  return static_cast<uint64_t>(std::floor(band * band_step_us + 0.5));
}

inline std::array<double, 128> modelGains(const GainModelInput& in) {
  const uint64_t framePeriod = static_cast<uint64_t>(std::floor(1e6 / in.frame_rate));
  const uint64_t base = in.frame_time_us - in.ref_time_us + framePeriod * in.frame_distance;
  std::array<double, 128> raw;
  for (int i = 0; i < 128; ++i) {
    const double t = static_cast<double>(base + modelBandOffset(i, in.band_step_us));
    const double theta = t * in.mains_hz * 6.283e-6 + in.phase / 2.0;
    const double gain = 1.0 / (std::fabs(std::cos(theta) * in.amplitude) + in.offset);
    raw[i] = (gain > 2.0 || std::isnan(gain)) ? 2.0 : gain;
  }
  std::array<double, 128> smoothed;
  for (int r = 0; r < 128; ++r) {
    double sum = 0.0;
    for (int j = r - 3; j <= r + 3; ++j) sum += raw[j < 0 ? 0 : (j > 127 ? 127 : j)];
    smoothed[r] = sum / 7.0;
  }
  return smoothed;
}

}  // namespace deflicker_test
