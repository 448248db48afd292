// The butterfly stages of the radix-2 decimation-in-time FFT, scheduled for the cache and for
// SIMD without changing a single butterfly's arithmetic.
#pragma once

#include <stdint.h>

namespace deflicker {

// Runs all log2(n) butterfly stages on bit-reversed real samples in `real` whose imaginary
// parts are +0.0 (n a power of two, at least 2), with the twiddle table of get_twiddle; `imag`
// is not read, only written. The spectrum is bit for bit that of the stage-by-stage order:
// stage outermost, twiddle position next, the butterflies sharing one twiddle innermost.
void run_butterfly_stages(uint32_t n, float* real, float* imag, const float* twiddle);

}  // namespace deflicker
