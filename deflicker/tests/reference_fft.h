// The radix-2 transform in its literal loop order: stage outermost, twiddle position in the
// middle, the butterflies of one twiddle position innermost. The library's scheduled FFT must
// reproduce it bit for bit; the tests compare against it and the benchmarks time it as the
// baseline. Built into tests and benchmarks only, never into the library.
#pragma once

#include <stdint.h>
#include <string.h>

namespace deflicker_reference {

inline void permuteBySwapPartners(uint32_t n, float* real, float* imag, const uint32_t* bit_rev) {
  for (uint32_t a = 1; a < n; ++a) {
    const uint32_t b = bit_rev[a];
    const float re = real[a];
    real[a] = real[b];
    real[b] = re;
    const float im = imag[a];
    imag[a] = imag[b];
    imag[b] = im;
  }
}

inline void butterflyStagesInOrder(uint32_t n, float* real, float* imag, const float* twiddle) {
  for (uint32_t half = 1; half < n; half *= 2) {
    const uint32_t span = 2 * half;
    const uint32_t stride = n / span;
    for (uint32_t k = 0; k < half; ++k) {
      const float c = twiddle[2 * (k * stride)];
      const float w = twiddle[2 * (k * stride) + 1];
      for (uint32_t u = k; u < n; u += span) {
        const uint32_t l = u + half;
        const float tR = real[l] * c - imag[l] * w;
        const float tI = real[l] * w + imag[l] * c;
        real[l] = real[u] - tR;
        imag[l] = imag[u] - tI;
        real[u] = real[u] + tR;
        imag[u] = imag[u] + tI;
      }
    }
  }
}

// Same arguments and result as fun_fft, for a power-of-two N.
inline void literalFunFft(int32_t N, float* real, float* imag, const float* twiddle,
                          const uint32_t* bit_rev) {
  if (N <= 0) return;
  const uint32_t n = static_cast<uint32_t>(N);
  memset(imag, 0, n * sizeof(float));
  permuteBySwapPartners(n, real, imag, bit_rev);
  butterflyStagesInOrder(n, real, imag, twiddle);
}

}  // namespace deflicker_reference
