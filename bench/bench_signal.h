// Inputs and table sets shared by the FFT and window benchmarks.
#pragma once

#include <deflicker.h>

#include <cstdint>
#include <random>
#include <vector>

namespace deflicker_bench {

// The lengths the transform is timed at, and the lengths of one detection window.
inline constexpr int64_t kFftLengths[] = {1024, 4096, 16384, 65536};
inline constexpr int64_t kWindowLengths[] = {2048, 65536};

// A row signal as the worker sees it: a banding cosine on a level, with noise.
inline std::vector<float> rowSignal(uint32_t n) {
  std::mt19937 generator(n);
  std::normal_distribution<float> noise(0.0f, 2.0f);
  std::vector<float> x(n);
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = 500.0f + 40.0f * std::cos(0.0377f * static_cast<float>(i)) + noise(generator);
  }
  return x;
}

// The two tables for one length, built by the library.
struct FftTables {
  explicit FftTables(uint32_t n) : bit_rev(n), twiddle(n) {
    get_bit_rev_table(n, bit_rev.data());
    get_twiddle(n, twiddle.data());
  }
  std::vector<uint32_t> bit_rev;
  std::vector<float> twiddle;
};

}  // namespace deflicker_bench
