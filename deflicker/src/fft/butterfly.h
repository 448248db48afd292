// The radix-2 butterfly of the FFT, shared by every stage schedule so that all of them compute
// each butterfly with the same expression.
#pragma once

#include <stdint.h>

namespace deflicker {

// One twiddle factor e^(-i*theta) as stored in the table: (cos theta, -sin theta).
struct Twiddle {
  float c;
  float w;
};

inline Twiddle twiddle_entry(const float* table, uint32_t entry) {
  return {table[2 * entry], table[2 * entry + 1]};
}

// The lower sample times the twiddle (c, w), then the sum goes to the upper sample and the
// difference to the lower one. Compiled without contraction, so no multiply-add is fused.
inline void butterfly(float& upper_re, float& upper_im, float& lower_re, float& lower_im, float c,
                      float w) {
  const float tR = lower_re * c - lower_im * w;
  const float tI = lower_re * w + lower_im * c;
  lower_re = upper_re - tR;
  lower_im = upper_im - tI;
  upper_re = upper_re + tR;
  upper_im = upper_im + tI;
}

}  // namespace deflicker
