// What the sensor mode imposes on the values programmed into the sensor: the parity of line
// counts and the limit of the analog gain code, with the real gain a code gives.
#include "imx586_gain_code.h"
#include "sensor_imx586.h"

namespace {

// Modes 0 to 2 want odd short counts and cap the analog code lower than the modes above.
constexpr uint32_t kLastLimitedMode = 2;
// Below this count the limited modes lower an even count to the odd one beneath it.
constexpr uint32_t kLastShortCount = 15;

bool isLimitedMode(uint32_t sensorMode) {
  return sensorMode <= kLastLimitedMode;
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
  *analogRealGain = imx586::analogRealGainOfCode(code);
  if (code > imx586::kLimitedModeAnalogCodeMax && isLimitedMode(sensorMode)) {
    *analogRegisterGain = imx586::kLimitedModeAnalogCodeMax;
    *analogRealGain = imx586::kLimitedModeAnalogGainMax;
  }
}
