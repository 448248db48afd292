// The radix-2 butterfly of the FFT, shared by every stage schedule so that all of them compute
// each butterfly with the same expression, and the kernel of two fused stages built on it.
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

// Twiddles of a run of positions, real and imaginary parts in arrays of their own.
struct TwiddleRun {
  const float* c;
  const float* w;
  Twiddle operator[](uint32_t i) const { return {c[i], w[i]}; }
};

// One twiddle for every position of a run.
struct SameTwiddle {
  Twiddle t;
  Twiddle operator[](uint32_t) const { return t; }
};

// Two consecutive stages over `count` positions i of four rows 0..3, each pair of neighbouring
// rows the narrower stage's half-span apart: the narrower stage's butterflies (0, 1) and (2, 3)
// with narrow[i], then the wider stage's (0, 2) with upper[i] and (1, 3) with lower[i]. A nonzero
// kFixedCount replaces `count` by a constant, so that short runs compile to straight vector
// code; from real samples the imaginary parts enter as +0.0, unread.
template <uint32_t kFixedCount, bool kFromRealSamples, typename Twiddles>
inline void stage_pair_run(float* __restrict re0, float* __restrict im0, float* __restrict re1,
                           float* __restrict im1, float* __restrict re2, float* __restrict im2,
                           float* __restrict re3, float* __restrict im3, Twiddles narrow,
                           Twiddles upper, Twiddles lower, uint32_t count) {
  const uint32_t runLength = kFixedCount != 0 ? kFixedCount : count;
  for (uint32_t i = 0; i < runLength; ++i) {
    float r0 = re0[i], r1 = re1[i], r2 = re2[i], r3 = re3[i];
    float i0 = 0.0f, i1 = 0.0f, i2 = 0.0f, i3 = 0.0f;
    if constexpr (!kFromRealSamples) {
      i0 = im0[i];
      i1 = im1[i];
      i2 = im2[i];
      i3 = im3[i];
    }
    const Twiddle n = narrow[i];
    const Twiddle u = upper[i];
    const Twiddle l = lower[i];
    butterfly(r0, i0, r1, i1, n.c, n.w);
    butterfly(r2, i2, r3, i3, n.c, n.w);
    butterfly(r0, i0, r2, i2, u.c, u.w);
    butterfly(r1, i1, r3, i3, l.c, l.w);
    re0[i] = r0;
    im0[i] = i0;
    re1[i] = r1;
    im1[i] = i1;
    re2[i] = r2;
    im2[i] = i2;
    re3[i] = r3;
    im3[i] = i3;
  }
}

}  // namespace deflicker
