// Transposition of 4 x 4 blocks of floats with the target's SIMD shuffles (SSE2 on x86_64, NEON
// on aarch64) and plain copies elsewhere: the FFT's reordering and first stages, and the row
// means summed side by side, use it. It only moves values, so every target gives the same bits.
#pragma once

#include <stddef.h>

#if defined(__SSE2__)
#include <xmmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace deflicker {

// Writes column j of the 4 x 4 block whose rows start at rows[0], rows[0] + row_stride, ...
// to out[j][0..3].
inline void transpose_4x4(const float* rows, size_t row_stride, float* const out[4]) {
#if defined(__SSE2__)
  __m128 r0 = _mm_loadu_ps(rows);
  __m128 r1 = _mm_loadu_ps(rows + row_stride);
  __m128 r2 = _mm_loadu_ps(rows + 2 * row_stride);
  __m128 r3 = _mm_loadu_ps(rows + 3 * row_stride);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  _mm_storeu_ps(out[0], r0);
  _mm_storeu_ps(out[1], r1);
  _mm_storeu_ps(out[2], r2);
  _mm_storeu_ps(out[3], r3);
#elif defined(__ARM_NEON)
  const float32x4x2_t upper =
      vtrnq_f32(vld1q_f32(rows), vld1q_f32(rows + row_stride));  // a0 b0 a2 b2 | a1 b1 a3 b3
  const float32x4x2_t lower =
      vtrnq_f32(vld1q_f32(rows + 2 * row_stride), vld1q_f32(rows + 3 * row_stride));
  vst1q_f32(out[0], vcombine_f32(vget_low_f32(upper.val[0]), vget_low_f32(lower.val[0])));
  vst1q_f32(out[1], vcombine_f32(vget_low_f32(upper.val[1]), vget_low_f32(lower.val[1])));
  vst1q_f32(out[2], vcombine_f32(vget_high_f32(upper.val[0]), vget_high_f32(lower.val[0])));
  vst1q_f32(out[3], vcombine_f32(vget_high_f32(upper.val[1]), vget_high_f32(lower.val[1])));
#else
  for (size_t j = 0; j < 4; ++j) {
    for (size_t i = 0; i < 4; ++i) out[j][i] = rows[i * row_stride + j];
  }
#endif
}

}  // namespace deflicker
