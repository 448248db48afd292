// The worker's steps after the transform, for benchmarks that time a detection window on arrays
// of their own: the peak search over the spectrum and the lamp flicker frequency the peak snaps
// to, as the worker runs them.
#pragma once

#include <stdint.h>

namespace deflicker_probe {

struct Peak {
  uint32_t bin;
  float reference_hz;  // 100, 120 or 180
};

Peak findPeak(const float* real, const float* imag, uint32_t fft_N, float bin_spacing_hz);

}  // namespace deflicker_probe
