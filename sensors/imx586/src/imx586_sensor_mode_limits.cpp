// What the sensor mode imposes on the values programmed into the sensor: the parity of line
// counts and the limit of the analog gain code, with the real gain a code gives.
#include "sensor_imx586.h"

namespace {

// Modes 0 to 2 want odd short counts and cap the analog code lower than the modes above.
constexpr uint32_t kLastLimitedMode = 2;
// Below this count the limited modes lower an even count to the odd one beneath it.
constexpr uint32_t kLastShortCount = 15;

// The real gain of a code is 1024 / (1024 - code); it is computed with the code held here.
constexpr uint32_t kAnalogCodeForRealGainMax = 1008;
// Highest analog code (and its real gain) of modes 0 to 2.
constexpr uint32_t kLimitedModeAnalogCodeMax = 960;
constexpr float kLimitedModeAnalogGainMax = 16.0f;

bool isLimitedMode(uint32_t sensorMode) {
  return sensorMode <= kLastLimitedMode;
}

float analogRealGainOf(uint32_t code) {
  const uint32_t held = code < kAnalogCodeForRealGainMax ? code : kAnalogCodeForRealGainMax;
  return static_cast<float>(1024.0 / (1024.0 - static_cast<double>(held)));
}

}  // namespace

SENSOR_IMX586_EXPORT uint32_t GetLineCount(uint32_t lineCount, uint32_t sensorMode) {
  if (!isLimitedMode(sensorMode)) return lineCount & ~1u;
  const bool shortAndEven = lineCount <= kLastShortCount && lineCount % 2u == 0;
  // A count of 0 wraps to the largest count: the unsigned arithmetic the sensor driver uses.
  return shortAndEven ? lineCount - 1u : lineCount;
}

SENSOR_IMX586_EXPORT void VerifyAnalogGain(uint32_t* analogRegisterGain, float* analogRealGain,
                                           uint32_t sensorMode) {
  const uint32_t code = *analogRegisterGain;
  *analogRealGain = analogRealGainOf(code);
  if (code > kLimitedModeAnalogCodeMax && isLimitedMode(sensorMode)) {
    *analogRegisterGain = kLimitedModeAnalogCodeMax;
    *analogRealGain = kLimitedModeAnalogGainMax;
  }
}
