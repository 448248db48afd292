// IMX219 gain split: a requested total gain becomes an analog gain code, a sensor digital gain
// of 1.0 and the remainder that the image processor applies.
#include <cstdio>

#include "imx219_gain_code.h"
#include "sensor_imx219.h"

namespace {

constexpr float kLowestGain = 1.0f;
constexpr float kHighestAnalogGain = 27.0f;
constexpr float kAnalogGainAtTopCode = 25.6f;
constexpr float kUnityDigitalGain = 1.0f;

struct GainSplit {
  uint32_t analogCode;
  float analogRealGain;
  float ispDigitalGain;
};

// Comparisons in single precision; a NaN gain is neither below nor above and takes the
// formula, whose NaN code saturates to 0.
GainSplit splitGain(float gain) {
  if (gain < kLowestGain) return {0, 1.0f, gain};
  if (gain > kHighestAnalogGain) {
    return {imx219::kMaxAnalogCode, kAnalogGainAtTopCode, gain / kAnalogGainAtTopCode};
  }
  const uint32_t code = imx219::analogCodeOfGain(static_cast<double>(gain));
  const float analogGain = imx219::analogRealGainOfCode(code);
  return {code, analogGain, gain / analogGain};
}

}  // namespace

SENSOR_IMX219_EXPORT int32_t CalculateExposure(ExposureResult* result,
                                               const ExposureRequest* request) {
  if (result == nullptr || request == nullptr) return 0;
  const float gain = request->realGain;
  const GainSplit split = splitGain(gain);

  result->analogRegisterGain = split.analogCode;
  result->analogRealGain = split.analogRealGain;
  result->digitalRegisterGain = imx219::kUnityDigitalCode;
  result->lineCount = request->lineCount;
  result->digitalRealGain = kUnityDigitalGain;
  result->ISPDigitalGain = split.ispDigitalGain;

  // Deliberate: the "vemlo-3" line, byte for byte, is read by hosts' logs and recorded by the
  // committed behaviour baseline; its label and spacing are not typos to tidy.
  printf("vemlo-3 realgain:%f ,digitalRealGain: %f, ISPDigitalGain: %f\n",
         static_cast<double>(gain), static_cast<double>(kUnityDigitalGain),
         static_cast<double>(split.ispDigitalGain));
  return 1;
}
