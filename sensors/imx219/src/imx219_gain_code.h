// The IMX219 analog gain encoding: code c stands for the real gain 256 / (256 - c).
#pragma once

#include <cstdint>

#include "saturate.h"

namespace imx219 {

// Largest analog code this plug-in programs (25.6x); larger codes are read as this one.
constexpr uint32_t kMaxAnalogCode = 246;
constexpr double kAnalogCodeBase = 256.0;

// Sensor digital gain of 1.0 in 8.8 fixed point.
constexpr uint32_t kUnityDigitalCode = 256;

// Real gain of an analog code, computed in double and rounded to single precision.
inline float analogRealGainOfCode(uint32_t code) {
  return static_cast<float>(kAnalogCodeBase / (kAnalogCodeBase - static_cast<double>(code)));
}

// Analog code of a real gain, truncated toward zero (NaN or a negative value gives 0).
inline uint32_t analogCodeOfGain(double gain) {
  return sensor::saturatingCast<uint32_t>(kAnalogCodeBase - kAnalogCodeBase / gain);
}

}  // namespace imx219
