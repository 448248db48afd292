// The exported FFT: its two tables as listed for small lengths, transforms against a
// double-precision DFT, and bit identity with the transform in its literal loop order.
#include <deflicker.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "reference_fft.h"

namespace {

std::vector<uint32_t> bitReversalTable(uint32_t n) {
  std::vector<uint32_t> table(n);
  get_bit_rev_table(n, table.data());
  return table;
}

// Entry i = rev(i) at every i: the full bit-reversal permutation, which names every pair twice,
// instead of the swap-partner table.
std::vector<uint32_t> fullBitReversalPermutation(uint32_t n) {
  const uint32_t bits = static_cast<uint32_t>(std::log2(n));
  std::vector<uint32_t> permutation(n);
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t bit = 0; bit < bits; ++bit) {
      permutation[i] |= ((i >> bit) & 1u) << (bits - 1 - bit);
    }
  }
  return permutation;
}

std::vector<float> twiddleTable(uint32_t n) {
  std::vector<float> table(n, 7.0f);
  get_twiddle(n, table.data());
  return table;
}

struct Spectrum {
  std::vector<float> real;
  std::vector<float> imag;
};

// Transforms x with freshly built tables; the imaginary array starts as garbage.
Spectrum transform(const std::vector<float>& x) {
  const uint32_t n = static_cast<uint32_t>(x.size());
  const std::vector<uint32_t> bitRev = bitReversalTable(n);
  const std::vector<float> twiddle = twiddleTable(n);
  Spectrum s{x, std::vector<float>(n, std::numeric_limits<float>::quiet_NaN())};
  fun_fft(static_cast<int32_t>(n), s.real.data(), s.imag.data(), twiddle.data(), bitRev.data());
  return s;
}

std::complex<double> dftBin(const std::vector<float>& x, size_t k) {
  const size_t n = x.size();
  std::complex<double> sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double angle = -2.0 * M_PI * static_cast<double>((k * i) % n) / static_cast<double>(n);
    sum += static_cast<double>(x[i]) * std::polar(1.0, angle);
  }
  return sum;
}

std::vector<float> randomSignal(uint32_t n, uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> x(n);
  for (float& v : x) v = value(generator);
  return x;
}

// Rounding of a single-precision radix-2 transform grows with the number of stages and the
// input's magnitude; a wrong twiddle, order or sign errs by the order of the input sum.
double errorBound(const std::vector<float>& x) {
  double sum = 0.0;
  for (float v : x) sum += std::fabs(v);
  return 4.0 * std::ldexp(1.0, -24) * std::log2(static_cast<double>(x.size())) * sum;
}

TEST(FftTables, BitReversalSwapPartners) {
  EXPECT_EQ(bitReversalTable(1), (std::vector<uint32_t>{0}));
  EXPECT_EQ(bitReversalTable(2), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(bitReversalTable(8), (std::vector<uint32_t>{0, 4, 2, 6, 4, 5, 6, 7}));
  EXPECT_EQ(bitReversalTable(16),
            (std::vector<uint32_t>{0, 8, 4, 12, 4, 10, 6, 14, 8, 9, 10, 13, 12, 13, 14, 15}));
}

TEST(FftTables, TwiddlesOfLengthEight) {
  const std::vector<float> t = twiddleTable(8);
  EXPECT_EQ(t[0], 1.0f);
  EXPECT_EQ(t[1], 0.0f);
  EXPECT_TRUE(std::signbit(t[1]));
  EXPECT_NEAR(t[2], 0.70710677, 1e-7);
  EXPECT_NEAR(t[3], -0.70710677, 1e-7);
  // The cosine of the single-precision angle pi/2, not 0.
  EXPECT_NEAR(t[4], -4.371139e-8, 1e-13);
  EXPECT_EQ(t[5], -1.0f);
  EXPECT_NEAR(t[6], -0.70710677, 1e-7);
  EXPECT_NEAR(t[7], -0.70710677, 1e-7);
}

TEST(FftTables, ShortAndUnsupportedLengthsWriteNothingUnsafe) {
  EXPECT_EQ(twiddleTable(1), std::vector<float>(1, 7.0f));
  EXPECT_EQ(twiddleTable(0), std::vector<float>());
  // Not a power of two: the identity, which exchanges nothing.
  EXPECT_EQ(bitReversalTable(6), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));

  std::vector<float> real = {1, 2, 3, 4, 5, 6};
  std::vector<float> imag(6, 9.0f);
  const std::vector<uint32_t> bitRev = bitReversalTable(6);
  const std::vector<float> twiddle = twiddleTable(6);
  for (int32_t n : {0, 6, -8}) {
    fun_fft(n, real.data(), imag.data(), twiddle.data(), bitRev.data());
    EXPECT_EQ(real, (std::vector<float>{1, 2, 3, 4, 5, 6})) << n;
    EXPECT_EQ(imag, std::vector<float>(6, 9.0f)) << n;
  }
}

TEST(Fft, LengthTwoIsSumAndDifference) {
  const Spectrum s = transform({3.0f, 5.0f});
  EXPECT_EQ(s.real, (std::vector<float>{8.0f, -2.0f}));
  EXPECT_EQ(s.imag, (std::vector<float>{0.0f, 0.0f}));
}

TEST(Fft, ConstantGoesToBinZeroWhateverTheImaginaryArrayHeld) {
  const Spectrum s = transform(std::vector<float>(64, 1.5f));
  EXPECT_EQ(s.real[0], 96.0f);
  EXPECT_EQ(s.imag[0], 0.0f);
  for (size_t k = 1; k < 64; ++k)
    EXPECT_LT(std::abs(std::complex<float>(s.real[k], s.imag[k])), 1e-4f);
}

TEST(Fft, MatchesDoublePrecisionDftOnRandomSignals) {
  for (uint32_t n = 4; n <= 1024; n *= 2) {
    const std::vector<float> x = randomSignal(n, n);
    const Spectrum s = transform(x);
    const double bound = errorBound(x);
    for (size_t k = 0; k < n; ++k) {
      const std::complex<double> expected = dftBin(x, k);
      EXPECT_LT(std::abs(std::complex<double>(s.real[k], s.imag[k]) - expected), bound)
          << "N " << n << " bin " << k;
    }
  }
}

TEST(Fft, LargestLengthMatchesDftOnSampledBins) {
  const uint32_t n = DEFLICKER_SIGNAL_NUM_MAX;
  const std::vector<float> x = randomSignal(n, 7);
  const Spectrum s = transform(x);
  const double bound = errorBound(x);
  for (size_t k : {0u, 1u, 2u, 1000u, 12345u, 32767u, 32768u, 40000u, 65535u}) {
    const std::complex<double> expected = dftBin(x, k);
    EXPECT_LT(std::abs(std::complex<double>(s.real[k], s.imag[k]) - expected), bound) << k;
  }
}

void expectBitIdenticalToLiteralOrder(const std::vector<float>& x,
                                      const std::vector<uint32_t>& bit_rev,
                                      const std::vector<float>& twiddle) {
  const uint32_t n = static_cast<uint32_t>(x.size());
  Spectrum expected{x, std::vector<float>(n, 5.0f)};
  deflicker_reference::literalFunFft(static_cast<int32_t>(n), expected.real.data(),
                                     expected.imag.data(), twiddle.data(), bit_rev.data());
  Spectrum actual{x, std::vector<float>(n, 5.0f)};
  fun_fft(static_cast<int32_t>(n), actual.real.data(), actual.imag.data(), twiddle.data(),
          bit_rev.data());
  EXPECT_EQ(std::memcmp(actual.real.data(), expected.real.data(), n * sizeof(float)), 0)
      << "N " << n;
  EXPECT_EQ(std::memcmp(actual.imag.data(), expected.imag.data(), n * sizeof(float)), 0)
      << "N " << n;
}

// The scheduled transform (reordering fused with the first stages, fused stage pairs, cache
// blocks, SIMD) must give every bin exactly as the literal order does: a random signal, and a
// window whose tail is still zero as the worker sees it, at every supported length.
TEST(Fft, BitIdenticalToTheLiteralOrderAtEveryLength) {
  for (uint32_t n = 2; n <= DEFLICKER_SIGNAL_NUM_MAX; n *= 2) {
    const std::vector<uint32_t> bitRev = bitReversalTable(n);
    const std::vector<float> twiddle = twiddleTable(n);
    std::vector<float> zeroTail = randomSignal(n, 3 * n + 1);
    std::fill(zeroTail.begin() + n / 2 + n / 8, zeroTail.end(), 0.0f);
    expectBitIdenticalToLiteralOrder(randomSignal(n, n), bitRev, twiddle);
    expectBitIdenticalToLiteralOrder(zeroTail, bitRev, twiddle);
  }
}

// A table that is not the library's swap-partner table is applied as the exchanges it names,
// in order: the full permutation (every pair exchanged twice), and the library's table with one
// pair left out, once at its first pair and once at a pair in the last tile pair the tiled
// reordering visits (by then it has moved all other tiles and must move them back).
TEST(Fft, OtherReorderingTablesAreAppliedAsExchangesInOrder) {
  for (uint32_t n : {16u, 256u, 4096u, 65536u}) {
    const std::vector<float> twiddle = twiddleTable(n);
    expectBitIdenticalToLiteralOrder(randomSignal(n, n + 5), fullBitReversalPermutation(n),
                                     twiddle);
    const uint32_t lastTilePair = n >= 256 ? n / 16 - 15 : 1;
    for (uint32_t leftOut : {1u, lastTilePair}) {
      std::vector<uint32_t> table = bitReversalTable(n);
      ASSERT_GT(table[leftOut], leftOut) << n;
      table[leftOut] = leftOut;
      expectBitIdenticalToLiteralOrder(randomSignal(n, n + leftOut), table, twiddle);
    }
  }
}

// A cosine of amplitude A at bin k0 gives (A N / 2)(cos phi, sin phi) there: the detection reads
// the banding's phase at the first sample with atan2f.
TEST(Fft, CosineBinCarriesAmplitudeAndPhase) {
  const struct { double phase; } cases[] = {{0.9}, {-M_PI / 2}, {2.8}, {-0.1}};
  for (const auto& c : cases) {
    std::vector<float> x(256);
    for (size_t i = 0; i < x.size(); ++i) {
      x[i] = static_cast<float>(
          2.0 * std::cos(2.0 * M_PI * 5.0 * static_cast<double>(i) / 256.0 + c.phase));
    }
    const Spectrum s = transform(x);
    EXPECT_NEAR(std::hypot(s.real[5], s.imag[5]), 256.0, 1e-3) << c.phase;
    EXPECT_NEAR(std::atan2(s.imag[5], s.real[5]), c.phase, 1e-5) << c.phase;
    if (c.phase == -M_PI / 2) {
      EXPECT_LT(s.imag[5], -255.0f);
    }
  }
}

// The table names each pair once; a full permutation would exchange every pair twice and leave
// the input in natural order.
TEST(Fft, FullPermutationTableLeavesTheInputUnpermuted) {
  const uint32_t n = 16;
  const std::vector<uint32_t> permutation = fullBitReversalPermutation(n);
  const std::vector<float> x = randomSignal(n, 3);
  std::vector<float> real = x;
  std::vector<float> imag(n);
  const std::vector<float> twiddle = twiddleTable(n);
  fun_fft(static_cast<int32_t>(n), real.data(), imag.data(), twiddle.data(), permutation.data());
  EXPECT_GT(std::abs(std::complex<double>(real[1], imag[1]) - dftBin(x, 1)), 0.1);
}

}  // namespace
