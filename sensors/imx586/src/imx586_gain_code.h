// The IMX586 gain encodings: analog code c stands for the real gain 1024 / (1024 - c); the
// sensor digital gain is a 4.8 fixed-point code, 256 being 1.0.
#pragma once

#include <cstdint>

#include "saturate.h"

namespace imx586 {

constexpr float kUnityGain = 1.0f;

constexpr double kAnalogCodeBase = 1024.0;
// Real gains are computed with the code held at this one (64x).
constexpr uint32_t kAnalogCodeForRealGainMax = 1008;
// Highest analog code of sensor modes 0 to 2, and its real gain.
constexpr uint32_t kLimitedModeAnalogCodeMax = 960;
constexpr float kLimitedModeAnalogGainMax = 16.0f;

constexpr uint32_t kDigitalCodeUnity = 256;
constexpr uint32_t kDigitalCodeMax = 4095;
constexpr float kDigitalGainMax = 15.99609375f;  // 4095 / 256
constexpr float kDigitalFractionSteps = 256.0f;

// Real gain of an analog code held at the 64x code, computed in double, rounded to single.
inline float analogRealGainOfCode(uint32_t code) {
  const uint32_t held = code < kAnalogCodeForRealGainMax ? code : kAnalogCodeForRealGainMax;
  return static_cast<float>(kAnalogCodeBase / (kAnalogCodeBase - static_cast<double>(held)));
}

// Analog code of a real gain, truncated toward zero (a negative value gives 0).
inline uint32_t analogCodeOfGain(double gain) {
  return sensor::saturatingCast<uint32_t>(kAnalogCodeBase - kAnalogCodeBase / gain);
}

struct DigitalGain {
  uint32_t code;
  float realGain;
};

// Digital code of a gain quotient, rounded down, within unity and the register's maximum, and
// the real gain that code gives.
inline DigitalGain digitalGainOfQuotient(float quotient) {
  if (quotient > kDigitalGainMax) return {kDigitalCodeMax, kDigitalGainMax};
  if (quotient < kUnityGain) return {kDigitalCodeUnity, kUnityGain};
  const uint32_t whole = sensor::saturatingCast<uint32_t>(quotient);
  const float fraction = quotient - static_cast<float>(whole);
  const uint32_t steps = sensor::saturatingCast<uint32_t>(fraction * kDigitalFractionSteps);
  return {whole * kDigitalCodeUnity + steps,
          static_cast<float>(whole) + static_cast<float>(steps) / kDigitalFractionSteps};
}

}  // namespace imx586
