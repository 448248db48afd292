// Turns up to three requested exposures (total gain and line count) into analog and digital gain
// codes, line counts and the gain left for the image processor, under the process-wide analog
// gain ceiling that the host may change at any time.
#include <atomic>

#include "imx586_gain_code.h"
#include "saturate.h"
#include "sensor_imx586.h"

namespace imx586 {

// Ceiling of the gain that analog codes are computed from. One value per loaded library, written
// and read whole without a lock: the host may update it from any thread while frames are being
// computed on others, and a frame only needs some complete value, not an ordering.
constinit std::atomic<double> maxAnalogGain{64.0};

}  // namespace imx586

namespace {

static_assert(std::atomic<double>::is_always_lock_free, "the ceiling must not need a lock");

using imx586::kUnityGain;

// Gain that makes a shortened second exposure encode as unity digital gain.
constexpr float kShortenedExposureGain = 0.1f;

// Code of the gain bounded by the ceiling; a gain below unity gives the unity code 0.
uint32_t analogCodeOf(float gain) {
  if (gain < kUnityGain) return 0;
  const double ceiling = imx586::maxAnalogGain.load(std::memory_order_relaxed);
  const double bounded = static_cast<double>(gain) > ceiling ? ceiling : static_cast<double>(gain);
  return imx586::analogCodeOfGain(bounded);
}

// The result fields of one exposure.
struct ExposureFields {
  float* analogRealGain;
  uint32_t* analogRegisterGain;
  float* digitalRealGain;
  uint32_t* digitalRegisterGain;
};

ExposureFields firstFields(ExposureResult& r) {
  return {&r.analogRealGain, &r.analogRegisterGain, &r.digitalRealGain, &r.digitalRegisterGain};
}
ExposureFields secondFields(ExposureResult& r) {
  return {&r.secondAnalogRealGain, &r.secondAnalogRegisterGain, &r.secondDigitalRealGain,
          &r.secondDigitalRegisterGain};
}
ExposureFields thirdFields(ExposureResult& r) {
  return {&r.thirdAnalogRealGain, &r.thirdAnalogRegisterGain, &r.thirdDigitalRealGain,
          &r.thirdDigitalRegisterGain};
}

// Analog code of the gain within the mode's limits, then the digital gain that covers the rest.
void splitExposureGain(const ExposureFields& out, float gain, uint32_t sensorMode) {
  *out.analogRegisterGain = analogCodeOf(gain);
  VerifyAnalogGain(out.analogRegisterGain, out.analogRealGain, sensorMode);
  const imx586::DigitalGain digital = imx586::digitalGainOfQuotient(gain / *out.analogRealGain);
  *out.digitalRegisterGain = digital.code;
  *out.digitalRealGain = digital.realGain;
}

struct AdjustedCounts {
  uint32_t first;
  uint32_t second;
  uint32_t third;
};

void calculateThreeExposures(ExposureResult& result, const ExposureRequest& request,
                             const AdjustedCounts& counts) {
  splitExposureGain(secondFields(result), request.secondRealGain, request.sensorMode);
  result.secondLineCount = counts.second;
  splitExposureGain(thirdFields(result), request.thirdRealGain, request.sensorMode);
  result.thirdLineCount = counts.third;
  result.ISPDigitalGain = kUnityGain;
}

// The gain the sensor's gains of the first exposure leave over goes to the image processor, and
// the second exposure's gain is divided by it. A second exposure that then needs less than
// unity gain is shortened instead, at unity gains.
void calculateTwoExposures(ExposureResult& result, const ExposureRequest& request,
                           const AdjustedCounts& counts) {
  float ispGain = request.realGain / (result.analogRealGain * result.digitalRealGain);
  float secondGain = request.secondRealGain;
  if (ispGain < kUnityGain) {
    ispGain = kUnityGain;
  } else {
    secondGain = request.secondRealGain / ispGain;
  }
  result.ISPDigitalGain = ispGain;

  uint32_t secondLines = counts.second;
  if (secondGain < kUnityGain) {
    secondLines = sensor::saturatingCast<uint32_t>(static_cast<float>(counts.second) * secondGain);
    if (secondLines == 0) secondLines = 1;
    secondGain = kShortenedExposureGain;
  }
  splitExposureGain(secondFields(result), secondGain, request.sensorMode);
  result.secondLineCount = secondLines;
}

// The third exposure is programmed only when it has a gain and a non-zero adjusted count.
bool hasThirdExposure(const ExposureRequest& request, const AdjustedCounts& counts) {
  return request.thirdRealGain != 0.0f && counts.third != 0;
}

}  // namespace

SENSOR_IMX586_EXPORT void UpdateMaxAnalogGain(double maxAnalogGain) {
  imx586::maxAnalogGain.store(maxAnalogGain, std::memory_order_relaxed);
}

SENSOR_IMX586_EXPORT int32_t CalculateExposure(ExposureResult* result,
                                               const ExposureRequest* request) {
  if (result == nullptr || request == nullptr) return 0;
  const uint32_t mode = request->sensorMode;
  const AdjustedCounts counts{GetLineCount(request->lineCount, mode),
                              GetLineCount(request->secondLineCount, mode),
                              GetLineCount(request->thirdLineCount, mode)};

  splitExposureGain(firstFields(*result), request->realGain, mode);
  result->lineCount = counts.first;

  if (hasThirdExposure(*request, counts)) {
    calculateThreeExposures(*result, *request, counts);
  } else {
    calculateTwoExposures(*result, *request, counts);
  }
  return 1;
}
