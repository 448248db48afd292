// Fuzz target of the FFT exports: every power of two from 1 to 65536 (and 0) with any input
// values. Each buffer is a heap block of exactly the documented size, so that AddressSanitizer
// sees any access past it. The tables are checked against their definitions and, for finite
// inputs, the spectrum against a double-precision DFT within the rounding of log2 N float stages.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "deflicker.h"
#include "fft_input.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Inputs up to this magnitude cannot overflow a float in any butterfly of 65536 points.
constexpr float kLargestCheckedInput = 1e30f;
constexpr double kFloatEpsilon = 1.1920928955078125e-7;
// Bound of the rounding of one butterfly stage, in units of epsilon times the input's sum of
// magnitudes: products, sums and the single-precision twiddle angle together.
constexpr double kStageErrorUnits = 16.0;
constexpr std::size_t kFullyCheckedLength = 64;
constexpr int kCheckedBins = 6;

template <typename T>
T* exactBlock(std::size_t count) {
  // At least one element, so that a write into an empty table still lands in a block.
  return static_cast<T*>(std::malloc((count == 0 ? 1 : count) * sizeof(T)));
}

uint32_t reversedBits(uint32_t i, uint32_t bits) {
  uint32_t reversed = 0;
  for (uint32_t b = 0; b < bits; ++b) reversed |= ((i >> b) & 1u) << (bits - 1 - b);
  return reversed;
}

// Entry i is the larger of i and its bit reversal: every exchange once, at its lower index.
void checkBitReversalTable(const uint32_t* table, uint32_t n, uint32_t log2n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t reversed = reversedBits(i, log2n);
    FUZZ_CHECK(table[i] == (reversed > i ? reversed : i));
  }
}

void checkTwiddleTable(const float* twiddle, uint32_t n) {
  uint32_t expectedZero[2];
  const float first[2] = {1.0f, -0.0f};
  std::memcpy(expectedZero, first, sizeof first);
  FUZZ_CHECK(std::memcmp(twiddle, expectedZero, sizeof expectedZero) == 0);
  for (uint32_t i = 1; i < n / 2; ++i) {
    const double angle = 2.0 * kPi * i / n;
    FUZZ_CHECK(std::fabs(twiddle[2 * i] - std::cos(angle)) <= 1e-6);
    FUZZ_CHECK(std::fabs(twiddle[2 * i + 1] + std::sin(angle)) <= 1e-6);
  }
}

bool checkableInput(const std::vector<float>& x) {
  for (float v : x) {
    if (!(std::fabs(v) <= kLargestCheckedInput)) return false;
  }
  return true;
}

void checkBin(const std::vector<float>& x, const float* real, const float* imag, uint32_t k,
              double tolerance) {
  const std::size_t n = x.size();
  double re = 0.0;
  double im = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = 2.0 * kPi * static_cast<double>((k * i) % n) / static_cast<double>(n);
    re += x[i] * std::cos(angle);
    im -= x[i] * std::sin(angle);
  }
  FUZZ_CHECK(std::fabs(real[k] - re) <= tolerance);
  FUZZ_CHECK(std::fabs(imag[k] - im) <= tolerance);
}

void checkSpectrum(const std::vector<float>& x, const float* real, const float* imag,
                   uint32_t log2n, FuzzInput& input) {
  if (!checkableInput(x)) return;
  double magnitude = 0.0;
  for (float v : x) magnitude += std::fabs(v);
  const double tolerance = kStageErrorUnits * (log2n + 1) * kFloatEpsilon * magnitude + 1e-30;
  const uint32_t n = static_cast<uint32_t>(x.size());
  if (n <= kFullyCheckedLength) {
    for (uint32_t k = 0; k < n; ++k) checkBin(x, real, imag, k, tolerance);
    return;
  }
  checkBin(x, real, imag, 0, tolerance);
  checkBin(x, real, imag, n / 2, tolerance);
  for (int i = 0; i < kCheckedBins; ++i)
    checkBin(x, real, imag, input.take<uint16_t>() % n, tolerance);
}

void checkEmptyLength(uint32_t n) {
  // Lengths 0 and 1 have no twiddle factors; length 0 transforms and clears nothing.
  float* twiddle = exactBlock<float>(1);
  twiddle[0] = 7.0f;
  get_twiddle(n, twiddle);
  FUZZ_CHECK(twiddle[0] == 7.0f);
  std::free(twiddle);
  if (n == 1) {
    uint32_t* table = exactBlock<uint32_t>(1);
    get_bit_rev_table(1, table);
    FUZZ_CHECK(table[0] == 0);
    std::free(table);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const fuzz::FftLength length = fuzz::takeFftLength(input);
  const uint32_t log2n = length.log2n;
  const uint32_t n = length.n;
  if (n < 2) checkEmptyLength(n);

  uint32_t* table = exactBlock<uint32_t>(n);
  float* twiddle = exactBlock<float>(n);
  float* real = exactBlock<float>(n);
  float* imag = exactBlock<float>(n);
  const std::vector<float> signal = fuzz::takeSignal(input, n);
  if (n != 0) std::memcpy(real, signal.data(), n * sizeof(float));
  // Whatever the imaginary array holds before the call has no effect.
  for (uint32_t i = 0; i < n; ++i) imag[i] = std::nanf("");

  if (n != 0) {
    get_bit_rev_table(n, table);
    checkBitReversalTable(table, n, log2n);
  }
  if (n >= 2) {
    get_twiddle(n, twiddle);
    checkTwiddleTable(twiddle, n);
  }
  fun_fft(static_cast<int32_t>(n), real, imag, twiddle, table);
  if (n >= 1) checkSpectrum(signal, real, imag, log2n, input);

  std::free(imag);
  std::free(real);
  std::free(twiddle);
  std::free(table);
  return 0;
}
