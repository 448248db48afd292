// Butterfly stages of the radix-2 decimation-in-time FFT, in an order that keeps the data in
// cache and lets the compiler vectorise the butterflies (SSE2 on x86_64, NEON on aarch64).
//
// The spectrum is bit for bit that of the stage-by-stage order, because no butterfly changes:
// - the butterflies of one stage touch disjoint pairs of samples, so their order is free;
// - a butterfly of stage s + 1 reads exactly the outputs of two stage-s butterflies, so two
//   consecutive stages can run back to back on one group of four samples while it sits in
//   registers, and all stages narrower than a block can finish on one block before the next;
// - each butterfly is the same expression on the same operands with the same twiddle value
//   from the caller's table, copied unchanged (no fused multiply-add, no reassociation).
#include "stages.h"

#include <stddef.h>

#include <bit>
#include <type_traits>

#include "butterfly.h"
#include "first_stages.h"

namespace deflicker {
namespace {

// Stages whose span fits into a block of this many samples run block by block: 8 KiB of real
// and imaginary parts, well inside a level-1 data cache. Wider stages sweep the whole array.
constexpr uint32_t kBlockLength = 1024;
// Twiddle positions a wide stage copies out of the table at once.
constexpr uint32_t kWideChunk = 256;
// Narrowest half-span run by the contiguous kernels; the two narrower stages work on groups of
// four consecutive samples.
constexpr uint32_t kFirstContiguousHalf = 4;

// Copies `count` table entries `stride` apart, real and imaginary parts apart.
template <uint32_t kStride>
void copy_entries(const float* __restrict entries, uint32_t count, float* __restrict c,
                  float* __restrict w) {
  for (uint32_t i = 0; i < count; ++i) {
    c[i] = entries[2 * kStride * i];
    w[i] = entries[2 * kStride * i + 1];
  }
}

void copy_entries(const float* entries, uint32_t stride, uint32_t count, float* c, float* w) {
  for (uint32_t i = 0; i < count; ++i) {
    c[i] = entries[0];
    w[i] = entries[1];
    entries += 2 * stride;
  }
}

// Copies `count` consecutive positions, from `first` on, of the stage with half-span `half` out
// of the table (position k is entry k * n / (2 * half)), real and imaginary parts apart. The
// widest stages read the table at strides 1 and 2, which vectorise as deinterleaving loads.
void copy_stage_twiddles(const float* table, uint32_t n, uint32_t half, uint32_t first,
                         uint32_t count, float* c, float* w) {
  const uint32_t stride = n / (2 * half);
  const float* entries = table + 2 * static_cast<size_t>(first) * stride;
  if (stride == 1) {
    copy_entries<1>(entries, count, c, w);
  } else if (stride == 2) {
    copy_entries<2>(entries, count, c, w);
  } else {
    copy_entries(entries, stride, count, c, w);
  }
}

// One stage over `count` consecutive positions: butterfly (upper[i], lower[i]) with twiddle i.
// A nonzero kFixedCount replaces `count` by a constant, so that short runs inside a block
// compile to straight vector code.
template <uint32_t kFixedCount = 0>
inline void stage_run(float* __restrict upper_re, float* __restrict upper_im,
                      float* __restrict lower_re, float* __restrict lower_im,
                      const float* __restrict c, const float* __restrict w, uint32_t count) {
  const uint32_t runLength = kFixedCount != 0 ? kFixedCount : count;
  for (uint32_t i = 0; i < runLength; ++i) {
    float ur = upper_re[i];
    float ui = upper_im[i];
    float lr = lower_re[i];
    float li = lower_im[i];
    butterfly(ur, ui, lr, li, c[i], w[i]);
    upper_re[i] = ur;
    upper_im[i] = ui;
    lower_re[i] = lr;
    lower_im[i] = li;
  }
}

// Twiddles of two fused stages at `count` consecutive positions k: the narrower stage's
// position k, and the wider stage's positions k (upper half of the group) and k + half (lower
// half). Each run holds `count` values.
struct StagePairTwiddles {
  TwiddleRun narrow;
  TwiddleRun upper;
  TwiddleRun lower;
};

// The stage pair at positions [first, first + count) of the group of 4 * half samples starting
// at `group`, whose quarters are the four rows of the kernel.
template <uint32_t kFixedCount = 0>
inline void stage_pair_on_group(float* re, float* im, uint32_t group, uint32_t half, uint32_t first,
                                uint32_t count, const StagePairTwiddles& t) {
  float* r = re + group + first;
  float* m = im + group + first;
  stage_pair_run<kFixedCount, false>(r, m, r + half, m + half, r + 2 * half, m + 2 * half,
                                     r + 3 * half, m + 3 * half, t.narrow, t.upper, t.lower, count);
}

// Stages 1 and 2 on groups of four consecutive real samples: (0, 1) and (2, 3) with the first
// stage's only twiddle, then (0, 2) and (1, 3) with the second stage's two.
void first_stage_pair(float* __restrict re, float* __restrict im, uint32_t length, Twiddle first,
                      Twiddle second0, Twiddle second1) {
  const size_t groups = length / 4;
  for (size_t q = 0; q < groups; ++q) {
    float* r = re + 4 * q;
    float* m = im + 4 * q;
    float r0 = r[0], r1 = r[1], r2 = r[2], r3 = r[3];
    float i0 = 0.0f, i1 = 0.0f, i2 = 0.0f, i3 = 0.0f;
    butterfly(r0, i0, r1, i1, first.c, first.w);
    butterfly(r2, i2, r3, i3, first.c, first.w);
    butterfly(r0, i0, r2, i2, second0.c, second0.w);
    butterfly(r1, i1, r3, i3, second1.c, second1.w);
    r[0] = r0;
    m[0] = i0;
    r[1] = r1;
    m[1] = i1;
    r[2] = r2;
    m[2] = i2;
    r[3] = r3;
    m[3] = i3;
  }
}

// The twiddles of every stage narrower than a block, each stage's positions in a contiguous
// run: the stage with half-span h (4 <= h < block) starts at h - 4, so the runs of h and 2h
// follow each other.
class BlockTwiddles {
 public:
  BlockTwiddles(const float* table, uint32_t n, uint32_t block) {
    for (uint32_t half = kFirstContiguousHalf; half < block; half *= 2) {
      copy_stage_twiddles(table, n, half, 0, half, c_ + offset(half), w_ + offset(half));
    }
  }
  const float* c(uint32_t half) const { return c_ + offset(half); }
  const float* w(uint32_t half) const { return w_ + offset(half); }

 private:
  static uint32_t offset(uint32_t half) { return half - kFirstContiguousHalf; }
  float c_[kBlockLength];
  float w_[kBlockLength];
};

// Calls kernel(std::integral_constant<uint32_t, H>) with H the half-span for the narrow stages,
// whose many short groups per block then compile to straight vector code, and H = 0 (the run
// length read at run time) for the wider ones.
template <typename Kernel>
void with_constant_run_length(uint32_t half, Kernel kernel) {
  switch (half) {
    case 4:
      return kernel(std::integral_constant<uint32_t, 4>());
    case 8:
      return kernel(std::integral_constant<uint32_t, 8>());
    case 16:
      return kernel(std::integral_constant<uint32_t, 16>());
    case 32:
      return kernel(std::integral_constant<uint32_t, 32>());
    default:
      return kernel(std::integral_constant<uint32_t, 0>());
  }
}

void single_stage_on_block(float* re, float* im, uint32_t length, uint32_t half,
                           const BlockTwiddles& t) {
  with_constant_run_length(half, [&](auto fixed_half) {
    for (uint32_t g = 0; g < length; g += 2 * half) {
      stage_run<decltype(fixed_half)::value>(re + g, im + g, re + g + half, im + g + half,
                                             t.c(half), t.w(half), half);
    }
  });
}

void stage_pair_on_block(float* re, float* im, uint32_t length, uint32_t half,
                         const BlockTwiddles& t) {
  const StagePairTwiddles pair = {{t.c(half), t.w(half)},
                                  {t.c(2 * half), t.w(2 * half)},
                                  {t.c(2 * half) + half, t.w(2 * half) + half}};
  with_constant_run_length(half, [&](auto fixed_half) {
    for (uint32_t g = 0; g < length; g += 4 * half) {
      stage_pair_on_group<decltype(fixed_half)::value>(re, im, g, half, 0, half, pair);
    }
  });
}

// Whether the stages with half-spans from `half` to span / 2 (powers of two) are odd in number:
// then the first of them runs alone and the rest in pairs.
bool odd_stage_count(uint32_t half, uint32_t span) {
  return std::countr_zero(span / half) % 2 == 1;
}

// All stages whose groups lie inside one block of `length` samples (length >= 4): the first two
// or four stages from the real input, then the rest in pairs.
void stages_within_block(float* re, float* im, uint32_t length, const float* table, uint32_t n,
                         const BlockTwiddles& t, const FirstStageTwiddles& first) {
  uint32_t half;
  if (length >= kFirstStagesChunk) {
    run_first_four_stages(re, im, length, first);
    half = kFirstStagesLine;
  } else {
    first_stage_pair(re, im, length, twiddle_entry(table, 0), twiddle_entry(table, 0),
                     twiddle_entry(table, n / 4));
    half = kFirstContiguousHalf;
  }
  if (odd_stage_count(half, length)) {
    single_stage_on_block(re, im, length, half, t);
    half *= 2;
  }
  for (; 4 * half <= length; half *= 4) stage_pair_on_block(re, im, length, half, t);
}

// A stage wider than a block: twiddles copied chunk by chunk, each chunk applied to every group.
void wide_single_stage(float* re, float* im, uint32_t n, uint32_t half, const float* table) {
  float c[kWideChunk];
  float w[kWideChunk];
  for (uint32_t first = 0; first < half; first += kWideChunk) {
    copy_stage_twiddles(table, n, half, first, kWideChunk, c, w);
    for (uint32_t g = 0; g < n; g += 2 * half) {
      float* upperRe = re + g + first;
      float* upperIm = im + g + first;
      stage_run(upperRe, upperIm, upperRe + half, upperIm + half, c, w, kWideChunk);
    }
  }
}

// Two fused stages wider than a block (half-spans `half` and 2 * half).
void wide_stage_pair(float* re, float* im, uint32_t n, uint32_t half, const float* table) {
  float nc[kWideChunk], nw[kWideChunk], uc[kWideChunk], uw[kWideChunk], lc[kWideChunk],
      lw[kWideChunk];
  const StagePairTwiddles pair = {{nc, nw}, {uc, uw}, {lc, lw}};
  for (uint32_t first = 0; first < half; first += kWideChunk) {
    copy_stage_twiddles(table, n, half, first, kWideChunk, nc, nw);
    copy_stage_twiddles(table, n, 2 * half, first, kWideChunk, uc, uw);
    copy_stage_twiddles(table, n, 2 * half, first + half, kWideChunk, lc, lw);
    for (uint32_t g = 0; g < n; g += 4 * half) {
      stage_pair_on_group(re, im, g, half, first, kWideChunk, pair);
    }
  }
}

void stages_within_blocks(uint32_t n, uint32_t block, float* real, float* imag,
                          const float* twiddle) {
  const BlockTwiddles blockTwiddles(twiddle, n, block);
  const FirstStageTwiddles firstTwiddles(twiddle, n);
  for (uint32_t b = 0; b < n; b += block) {
    stages_within_block(real + b, imag + b, block, twiddle, n, blockTwiddles, firstTwiddles);
  }
}

// Stages with half-spans from `block` up to n / 2 (their spans exceed a block).
void stages_across_blocks(uint32_t n, uint32_t block, float* real, float* imag,
                          const float* twiddle) {
  uint32_t half = block;
  if (odd_stage_count(block, n)) {
    wide_single_stage(real, imag, n, half, twiddle);
    half *= 2;
  }
  for (; half < n; half *= 4) wide_stage_pair(real, imag, n, half, twiddle);
}

}  // namespace

void run_butterfly_stages(uint32_t n, float* real, float* imag, const float* twiddle) {
  if (n < 2) return;
  if (n == 2) {
    const Twiddle t = twiddle_entry(twiddle, 0);
    float im0 = 0.0f;
    float im1 = 0.0f;
    butterfly(real[0], im0, real[1], im1, t.c, t.w);
    imag[0] = im0;
    imag[1] = im1;
    return;
  }
  const uint32_t block = n < kBlockLength ? n : kBlockLength;
  stages_within_blocks(n, block, real, imag, twiddle);
  if (n > block) stages_across_blocks(n, block, real, imag, twiddle);
}

}  // namespace deflicker
