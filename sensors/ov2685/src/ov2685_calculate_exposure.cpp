// OV2685 gain split: a requested total gain becomes a gain code in steps of 1/16, a coarse
// sensor part of 1.0, 2.0 or 3.0 and the remainder that the image processor applies.
#include "saturate.h"
#include "sensor_ov2685.h"

namespace {

constexpr float kHighestCodedGain = 15.5f;
constexpr float kLowestGain = 1.0f;
constexpr float kTopSensorGain = 3.0f;
constexpr float kCodeSteps = 16.0f;  // four fractional bits
constexpr uint32_t kTopCode = 248;
constexpr uint32_t kLowestCode = 16;
// Codes are clamped to this range before the sensor part is taken from their integer bits.
constexpr uint32_t kSensorPartCodeMin = 16;
constexpr uint32_t kSensorPartCodeMax = 63;
// Sensor digital gain code; this module has no digital gain register.
constexpr uint32_t kDigitalCode = 1;

struct GainSplit {
  uint32_t code;
  float sensorGain;
  float ispDigitalGain;
};

float sensorPartOfCode(uint32_t code) {
  uint32_t clamped = code < kSensorPartCodeMin ? kSensorPartCodeMin : code;
  clamped = clamped > kSensorPartCodeMax ? kSensorPartCodeMax : clamped;
  return static_cast<float>(clamped >> 4);
}

// Tested in this order in single precision; a NaN gain fails both tests, its code saturates to
// 0 and the sensor part becomes 1.0.
GainSplit splitGain(float gain) {
  if (gain > kHighestCodedGain) return {kTopCode, kTopSensorGain, gain / kTopSensorGain};
  if (gain < kLowestGain) return {kLowestCode, 1.0f, gain};
  const uint32_t code = sensor::saturatingCast<uint32_t>(gain * kCodeSteps);
  const float sensorGain = sensorPartOfCode(code);
  return {code, sensorGain, gain / sensorGain};
}

}  // namespace

SENSOR_OV2685_EXPORT int32_t CalculateExposure(ExposureResult* result,
                                               const ExposureRequest* request) {
  if (result == nullptr || request == nullptr) return 0;
  const GainSplit split = splitGain(request->realGain);
  result->analogRealGain = split.sensorGain;
  result->analogRegisterGain = split.code;
  result->digitalRegisterGain = kDigitalCode;
  result->ISPDigitalGain = split.ispDigitalGain;
  result->lineCount = request->lineCount;
  return 1;
}
