// Radix-2 decimation-in-time FFT of a real signal, in place and in single precision, with its
// two tables: the bit-reversal swap partners and the N/2 twiddle factors e^(-i*2*pi*k/N).
// Forward transform, negative exponent, no scaling: a cosine at bin k0 with phase phi gives
// (A*N/2)*(cos phi, sin phi) at bin k0. No state, no allocation, no lock.
#include <math.h>
#include <string.h>

#include "deflicker.h"
#include "reorder.h"
#include "stages.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

bool is_power_of_two(uint32_t n) {
  return n != 0 && (n & (n - 1)) == 0;
}

// Exchanges every pair named by the swap-partner table once, at its lower index. The imaginary
// parts are all zero at this point, so exchanging them would change nothing.
void bit_reverse_permute(uint32_t n, float* real, const uint32_t* bit_rev) {
  for (uint32_t a = 1; a < n; ++a) {
    const uint32_t b = bit_rev[a];
    const float re = real[a];
    real[a] = real[b];
    real[b] = re;
  }
}

}  // namespace

void get_bit_rev_table(uint32_t N, uint32_t* bit_rev) {
  for (uint32_t i = 0; i < N; ++i) bit_rev[i] = i;
  // Other lengths keep the identity, which exchanges nothing and names no index beyond N.
  if (N < 4 || !is_power_of_two(N)) return;
  uint32_t j = 0;  // bit-reversed counter
  for (uint32_t i = 1; i + 1 < N; ++i) {
    uint32_t k = N / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
    if (i < j) bit_rev[i] = j;
  }
}

void get_twiddle(uint32_t N, float* twiddle) {
  const uint32_t half = N / 2;
  if (half == 0) return;
  twiddle[0] = 1.0f;
  twiddle[1] = -0.0f;
  const float step = kTwoPi / static_cast<float>(N);
  for (uint32_t i = 1; i < half; ++i) {
    float sine;
    float cosine;
    sincosf(static_cast<float>(i) * step, &sine, &cosine);
    twiddle[2 * i] = cosine;
    twiddle[2 * i + 1] = -sine;
  }
}

void fun_fft(int32_t N, float* real, float* imag, const float* twiddle, const uint32_t* bit_rev) {
  // Lengths that are not a power of two (zero and negative ones included) are left alone.
  if (N <= 0 || !is_power_of_two(static_cast<uint32_t>(N))) return;
  const uint32_t n = static_cast<uint32_t>(N);
  // The library's own table lets the reordering run tile by tile; any other table is applied
  // as the exchanges it names, one after another. Either way every imaginary part is +0.0
  // before the stages, which take it as such and write the whole imaginary array.
  if (!deflicker::reorder_by_swap_partners(n, real, bit_rev)) {
    memset(imag, 0, n * sizeof(float));
    bit_reverse_permute(n, real, bit_rev);
  }
  deflicker::run_butterfly_stages(n, real, imag, twiddle);
}
