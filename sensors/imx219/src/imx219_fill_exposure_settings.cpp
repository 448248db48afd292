// IMX219 register list for one frame: frame length, line count, analog gain code and sensor
// digital gain, placed between the host's pre- and post-settings. High gains are split between
// analog code 231 and the sensor digital gain.
#include <cstdio>

#include "imx219_gain_code.h"
#include "register_list.h"
#include "sensor_imx219.h"

namespace {

// Above this real gain the analog code stays at kSplitAnalogCode and the rest goes digital.
constexpr double kDigitalSplitThreshold = 10.66;
constexpr uint32_t kSplitAnalogCode = 231;

struct ProgrammedGain {
  uint32_t analogCode;
  uint32_t digitalHigh;  // integer part of the 8.8 digital gain
  uint32_t digitalLow;   // fraction in 1/256
};

// The real gain that the request's code stands for; codes above the top one are read as it.
float requestedAnalogGain(uint32_t requestCode) {
  const uint32_t code = requestCode < imx219::kMaxAnalogCode ? requestCode : imx219::kMaxAnalogCode;
  return imx219::analogRealGainOfCode(code);
}

uint32_t lowByte(int32_t value) {
  return static_cast<uint32_t>(value) & 0xFFu;
}

// The sensor digital gain that, multiplied by the real gain of kSplitAnalogCode (256 / 25,
// 10.24x), gives `gain`: gain x 25 / 256, exact in double for a single-precision gain.
double digitalGainOverSplitCode(double gain) {
  return gain * (imx219::kAnalogCodeBase - static_cast<double>(kSplitAnalogCode)) /
         imx219::kAnalogCodeBase;
}

// Up to the threshold the analog code carries the whole gain. Above it the analog code stays at
// kSplitAnalogCode and the sensor digital gain carries the quotient left over, in 8.8 fixed point
// rounded down, so the programmed total is at most 1/256 below the gain.
ProgrammedGain programmedGain(float requestedGain) {
  const double gain = static_cast<double>(requestedGain);
  if (gain <= kDigitalSplitThreshold) {
    return {imx219::analogCodeOfGain(gain), imx219::kUnityDigitalCode >> 8,
            imx219::kUnityDigitalCode & 0xFFu};
  }
  const double digital = digitalGainOverSplitCode(gain);
  const int32_t whole = sensor::saturatingCast<int32_t>(digital);
  const int32_t fraction =
      sensor::saturatingCast<int32_t>((digital - static_cast<double>(whole)) * 256.0);
  return {kSplitAnalogCode, lowByte(whole), lowByte(fraction)};
}

sensor::GeneratedWrites exposureWrites(const ExposureRegisterInfo& info,
                                       const ExposureFillRequest& request,
                                       const ProgrammedGain& gain) {
  sensor::GeneratedWrites writes;
  writes.addPair(info.frameLengthLinesAddress, request.frameLengthLines);
  writes.addPair(info.exposureAddress, request.lineCount);
  writes.add(info.analogGainAddress, gain.analogCode & 0xFFu);
  writes.add(info.digitalGainAddress, gain.digitalHigh);
  writes.add(info.digitalGainAddress + 1u, gain.digitalLow);
  return writes;
}

// The trace lines print unsigned fields with %d, as the host's logs expect.
int asPrinted(uint32_t value) {
  return static_cast<int>(value);
}

// Deliberate: the "vemlo-4" and "vemlo-5" lines, byte for byte, are read by hosts' logs and
// recorded by the committed behaviour baseline; their labels and spacing are not typos to tidy.
void traceRequest(float gain, const ExposureFillRequest& request) {
  printf("vemlo-4 realgain:%f A_gain:%d , line_cnt:%d , frameLengthLines:%d\n",
         static_cast<double>(gain), asPrinted(request.analogRegisterGain),
         asPrinted(request.lineCount), asPrinted(request.frameLengthLines));
}

void traceRegisters(float gain, const ExposureRegisterInfo& info,
                    const ExposureFillRequest& request) {
  printf(
      "vemlo-5 VTS-addr:0x%x , exp_addr:0x%x , gain_addr:0x%x, Dgain_addr:0x%x frameLL:%d "
      ",lineCount:%d ,RegGain:%d, RealGain:%lf, Dgain:%d\n",
      info.frameLengthLinesAddress, info.exposureAddress, info.analogGainAddress,
      info.digitalGainAddress, asPrinted(request.frameLengthLines), asPrinted(request.lineCount),
      asPrinted(request.analogRegisterGain), static_cast<double>(gain),
      asPrinted(request.digitalRegisterGain));
}

}  // namespace

SENSOR_IMX219_EXPORT int32_t FillExposureSettings(RegSettingList* list,
                                                  ExposureFillRequest* request) {
  // A request without its register map is as unusable as no request: refused silently.
  if (request == nullptr || request->registerInfo == nullptr) return sensor::kFailed;
  const float requestedGain = requestedAnalogGain(request->analogRegisterGain);
  traceRequest(requestedGain, *request);
  if (list == nullptr) return sensor::kFailed;

  const ExposureRegisterInfo& info = *request->registerInfo;
  // Host lists longer than their capacity are refused before the request is written back.
  if (!sensor::settingsCountsValid(info)) return sensor::kFailed;
  traceRegisters(requestedGain, info, *request);

  const ProgrammedGain gain = programmedGain(requestedGain);
  request->analogRegisterGain = gain.analogCode;
  return sensor::assembleRegisterList(list, info, exposureWrites(info, *request, gain));
}
