// The register-write list of one frame's exposure: frame length, the long-exposure shift and the
// first exposure's integration time and gains, then optionally the second and third exposures,
// between the host's pre- and post-settings.
#include "register_list.h"
#include "sensor_imx586.h"

namespace {

// Exponent p of the divisor 2^p applied to the first exposure's line count.
constexpr uint32_t kLongExposureShiftAddress = 0x3100;
constexpr uint32_t kLongExposureShiftMax = 7;
// Largest count the 16-bit integration-time register pair holds.
constexpr uint32_t kIntegrationTimeMax = 0xFFFF;

// Fixed register pairs of the second exposure's digital gain and the third exposure.
constexpr uint32_t kSecondDigitalGainAddress = 0x0218;
constexpr uint32_t kThirdIntegrationTimeAddress = 0x3FE0;
constexpr uint32_t kThirdAnalogGainAddress = 0x3FE2;
constexpr uint32_t kThirdDigitalGainAddress = 0x3FE4;

constexpr uint32_t kEnabled = 1;

struct ShiftedCount {
  uint32_t shift;
  uint32_t count;
};

// A first-exposure count beyond the register's range is programmed divided by 2^shift. The
// division starts from the requested count; past the largest shift the count is held at the
// register's maximum.
ShiftedCount longExposureShift(uint32_t requestedCount, uint32_t sensorMode) {
  const uint32_t adjusted = GetLineCount(requestedCount, sensorMode);
  if (adjusted <= kIntegrationTimeMax) return {0, adjusted};
  for (uint32_t shift = 1; shift <= kLongExposureShiftMax; ++shift) {
    const uint32_t divided = requestedCount >> shift;
    if (divided <= kIntegrationTimeMax) return {shift, divided};
  }
  return {kLongExposureShiftMax, kIntegrationTimeMax};
}

void addFirstExposure(sensor::GeneratedWrites& writes, const ExposureFillRequest& request,
                      const ExposureRegisterInfo& info) {
  const ShiftedCount first = longExposureShift(request.lineCount, request.sensorMode);
  writes.addPair(info.frameLengthLinesAddress, request.frameLengthLines);
  writes.add(kLongExposureShiftAddress, first.shift);
  writes.addPair(info.exposureAddress, first.count);
  writes.addPair(info.analogGainAddress, request.analogRegisterGain);
  writes.addPair(info.digitalGainAddress, request.digitalRegisterGain);
}

// The second and third exposures have no shift: only the low 16 bits of their adjusted counts
// reach the register pair.
void addSecondExposure(sensor::GeneratedWrites& writes, const ExposureFillRequest& request,
                       const ExposureRegisterInfo& info) {
  writes.addPair(info.secondExposureAddress,
                 GetLineCount(request.secondLineCount, request.sensorMode));
  writes.addPair(info.secondAnalogGainAddress, request.secondAnalogRegisterGain);
  writes.addPair(kSecondDigitalGainAddress, request.secondDigitalRegisterGain);
}

void addThirdExposure(sensor::GeneratedWrites& writes, const ExposureFillRequest& request) {
  writes.addPair(kThirdIntegrationTimeAddress,
                 GetLineCount(request.thirdLineCount, request.sensorMode));
  writes.addPair(kThirdAnalogGainAddress, request.thirdAnalogRegisterGain);
  writes.addPair(kThirdDigitalGainAddress, request.thirdDigitalRegisterGain);
}

}  // namespace

SENSOR_IMX586_EXPORT int32_t FillExposureSettings(RegSettingList* list,
                                                  ExposureFillRequest* request) {
  if (list == nullptr || request == nullptr || request->registerInfo == nullptr) {
    return sensor::kFailed;
  }
  const ExposureRegisterInfo& info = *request->registerInfo;
  sensor::GeneratedWrites writes;
  addFirstExposure(writes, *request, info);
  if (request->secondExposureEnabled == kEnabled) {
    addSecondExposure(writes, *request, info);
    if (request->thirdExposureEnabled == kEnabled) addThirdExposure(writes, *request);
  }
  return sensor::assembleRegisterList(list, info, writes);
}
