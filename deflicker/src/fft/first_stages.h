// The first four butterfly stages of the FFT (half-spans 1, 2, 4 and 8), which work inside
// lines of 16 consecutive samples.
#pragma once

#include <stdint.h>

#include "butterfly.h"

namespace deflicker {

constexpr uint32_t kFirstStagesLine = 16;        // samples per line
constexpr uint32_t kFirstStagesChunk = 16 * 16;  // lines handled side by side

// The twiddles the four stages use, taken from the caller's table for length n.
struct FirstStageTwiddles {
  FirstStageTwiddles(const float* table, uint32_t n);
  // Position k of the stage with half-span h (1, 2, 4, 8).
  const Twiddle* stage(uint32_t half) const { return at + half - 1; }
  Twiddle at[kFirstStagesLine - 1];
};

// Runs the four stages on re[0 .. length-1] (length a multiple of kFirstStagesChunk), taking
// every imaginary part as +0.0 (the cleared input) without reading im, and writes all of im.
void run_first_four_stages(float* re, float* im, uint32_t length, const FirstStageTwiddles& t);

}  // namespace deflicker
