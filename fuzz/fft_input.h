// The input layout of the FFT fuzz target: a length selector, then the signal's floats.
// Shared by the fuzz target and the behaviour recorder, which replays the committed seeds.
#pragma once

#include <cstdint>
#include <vector>

#include "fuzz_input.h"

namespace fuzz {

constexpr uint32_t kLargestFftLog2 = 16;  // 65536 points: the library's largest FFT

struct FftLength {
  uint32_t log2n;
  uint32_t n;  // a power of two from 1 to 65536, or 0
};

inline FftLength takeFftLength(FuzzInput& input) {
  const uint32_t selector = input.take<uint8_t>() % (kLargestFftLog2 + 2);
  if (selector > kLargestFftLog2) return FftLength{0, 0};
  return FftLength{selector, 1u << selector};
}

// The signal: the input's floats, repeated to the length when the input is shorter.
inline std::vector<float> takeSignal(FuzzInput& input, uint32_t n) {
  std::vector<float> values(
      input.remaining() / sizeof(float) < n ? input.remaining() / sizeof(float) : n);
  for (float& v : values) v = input.take<float>();
  std::vector<float> signal(n, 0.0f);
  for (uint32_t i = 0; i < n && !values.empty(); ++i) signal[i] = values[i % values.size()];
  return signal;
}

}  // namespace fuzz
