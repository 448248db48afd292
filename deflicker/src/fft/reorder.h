// Bit-reversal reordering of the FFT input, tile by tile and in place.
#pragma once

#include <stdint.h>

namespace deflicker {

// When bit_rev is the swap-partner table of get_bit_rev_table for n (a power of two from 256 to
// 65536), puts real[0..n-1] into bit-reversed order, exactly as exchanging the table's pairs one
// after another would, and returns true. Otherwise leaves real as it was and returns false.
bool reorder_by_swap_partners(uint32_t n, float* real, const uint32_t* bit_rev);

}  // namespace deflicker
