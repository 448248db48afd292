// The row kernels of the region statistics: one region's share of one row, summed as 32-bit
// unsigned values (the caller has checked that no region's sum can reach 2^31). Each kernel is
// instantiated for the clamps a format needs, so that the common formats run without any.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

namespace deflicker_pipeline {

// The left edges of the regions of a row, c * width / columns for c = 0, 1, ..., stepped
// without a division: the statistics walk them for every row of the plane.
class RegionEdges {
 public:
  RegionEdges(uint32_t width, uint32_t columns)
      : whole_(width / columns), part_(width % columns), columns_(columns) {}

  uint32_t left() const { return edge_; }

  // To the next region: c * width / columns = c * whole + (c * part) / columns, the second
  // term carried in remainder_.
  void next() {
    edge_ += whole_;
    remainder_ += part_;
    if (remainder_ >= columns_) {
      ++edge_;
      remainder_ -= columns_;
    }
  }

 private:
  uint32_t whole_;
  uint32_t part_;
  uint32_t columns_;
  uint32_t edge_ = 0;
  uint32_t remainder_ = 0;
};

// The value a sample adds: beyond the depth it counts as max_value; in linear light it is the
// table's entry, an entry above max_value counting as max_value. Each clamp is compiled in only
// where the format can need it.
template <bool kClampSample, bool kLookup, bool kClampEntry>
inline uint32_t sample_value(uint32_t sample, const uint16_t* table, uint32_t max_value) {
  if (kClampSample) sample = sample < max_value ? sample : max_value;
  if (!kLookup) return sample;
  const uint32_t entry = table[sample];
  if (kClampEntry) return entry < max_value ? entry : max_value;
  return entry;
}

// Contiguous samples as they are: a plain loop, which the compiler vectorises.
template <typename Sample, bool kClampSample>
uint32_t dense_row_sum(const Sample* row, uint32_t begin, uint32_t end, uint32_t max_value) {
  uint32_t sum = 0;
  for (uint32_t x = begin; x < end; ++x) {
    sum += sample_value<kClampSample, false, false>(row[x], nullptr, max_value);
  }
  return sum;
}

// The sum of |x - floor| for 8-bit samples with a floor of 0 is the sum of x; written as a
// difference it lets the vectoriser use the instruction that sums the absolute differences of
// 16 bytes at once (psadbw on x86-64's SSE2, uabal/uadalp on NEON) instead of widening every
// byte to 32 bits. The floor is hidden from the optimiser (an empty asm that may change it),
// which would otherwise see the 0 and fold the difference away.
inline uint8_t opaque_zero() {
  uint8_t zero = 0;
  __asm__("" : "+r"(zero));
  return zero;
}

// Contiguous 8-bit samples of the full depth.
inline uint32_t dense_row_sum8(const uint8_t* row, uint32_t begin, uint32_t end) {
  const int floor = opaque_zero();
  uint32_t sum = 0;
  for (uint32_t x = begin; x < end; ++x) {
    sum += static_cast<uint32_t>(abs(static_cast<int>(row[x]) - floor));
  }
  return sum;
}

// Contiguous samples through the table. No compiler vectorises a lookup that sums well (GCC's
// emulated gathers of an index-counted loop measured slower), so the loop is unrolled by hand
// with four independent sums: the lookups of neighbouring samples overlap instead of waiting
// on one chain of additions.
template <typename Sample, bool kClampSample, bool kClampEntry>
uint32_t lookup_row_sum(const Sample* row, uint32_t begin, uint32_t end, const uint16_t* table,
                        uint32_t max_value) {
  uint32_t sums[4] = {0, 0, 0, 0};
  const Sample* sample = row + begin;
  const Sample* const past = row + end;
  for (; past - sample >= 4; sample += 4) {
    for (uint32_t lane = 0; lane < 4; ++lane) {
      sums[lane] += sample_value<kClampSample, true, kClampEntry>(sample[lane], table, max_value);
    }
  }
  for (; sample < past; ++sample) {
    sums[0] += sample_value<kClampSample, true, kClampEntry>(*sample, table, max_value);
  }
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// The same for every step-th sample from *x (a column of the subsampling lattice) up to `end`;
// *x is left on the first lattice column at or past `end`, where the next region's samples
// start.
template <typename Sample, bool kClampSample, bool kClampEntry>
uint32_t lookup_strided_sum(const Sample* row, uint32_t* x, uint32_t end, uint32_t step,
                            const uint16_t* table, uint32_t max_value) {
  uint32_t sums[4] = {0, 0, 0, 0};
  // Indices of the machine's width: no 32-bit wrap-around for the compiler to preserve.
  size_t column = *x;
  const size_t stride = step;
  for (; column + 3 * stride < end; column += 4 * stride) {
    for (uint32_t lane = 0; lane < 4; ++lane) {
      sums[lane] += sample_value<kClampSample, true, kClampEntry>(row[column + lane * stride],
                                                                  table, max_value);
    }
  }
  for (; column < end; column += stride) {
    sums[0] += sample_value<kClampSample, true, kClampEntry>(row[column], table, max_value);
  }
  *x = static_cast<uint32_t>(column);
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// Every step-th sample as it is, from *x up to `end`, *x left as lookup_strided_sum leaves it.
template <typename Sample, bool kClampSample>
uint32_t strided_row_sum(const Sample* row, uint32_t* x, uint32_t end, uint32_t step,
                         uint32_t max_value) {
  uint32_t sum = 0;
  uint32_t column = *x;
  for (; column < end; column += step) {
    sum += sample_value<kClampSample, false, false>(row[column], nullptr, max_value);
  }
  *x = column;
  return sum;
}

// Whether every one of the table's `entries` entries is at most max_value (a vectorised pass,
// once per call, that spares the lookups a clamp each).
inline bool entries_within(const uint16_t* table, uint32_t entries, uint32_t max_value) {
  uint32_t largest = 0;
  for (uint32_t i = 0; i < entries; ++i) largest = table[i] > largest ? table[i] : largest;
  return largest <= max_value;
}

}  // namespace deflicker_pipeline
