/*
 * Finds the spectrum's strongest bin as the worker does and snaps it to classify_flicker's
 * reference frequency.
 */
#include "detection_steps.h"

#include "worker.h"

namespace deflicker_probe {

Peak findPeak(const float* real, const float* imag, uint32_t fft_N, float bin_spacing_hz) {
  const uint32_t bin = deflicker::strongest_bin(real, imag, fft_N);
  return Peak{bin, deflicker::classify_flicker(bin, bin_spacing_hz).reference_hz};
}

}  // namespace deflicker_probe
