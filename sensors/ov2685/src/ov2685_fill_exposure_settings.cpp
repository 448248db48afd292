// OV2685 register list for one frame: frame length, exposure and gain code, placed between the
// host's pre- and post-settings. The exposure is the line count times 16 spread over three
// registers around the host's exposure address.
#include "register_list.h"
#include "sensor_ov2685.h"

namespace {

// Line count L goes out as L << 4: the register before exposureAddress takes L >> 12 (not cut
// to four bits; the entry keeps its low byte), exposureAddress the middle byte and the register
// after it the low four bits of L in its upper nibble.
void addExposure(sensor::GeneratedWrites& writes, uint32_t exposureAddress, uint32_t lineCount) {
  writes.add(exposureAddress - 1u, lineCount >> 12);
  writes.add(exposureAddress, (lineCount >> 4) & 0xFFu);
  writes.add(exposureAddress + 1u, (lineCount & 0x0Fu) << 4);
}

sensor::GeneratedWrites exposureWrites(const ExposureRegisterInfo& info,
                                       const ExposureFillRequest& request) {
  sensor::GeneratedWrites writes;
  writes.addPair(info.frameLengthLinesAddress, request.frameLengthLines);
  addExposure(writes, info.exposureAddress, request.lineCount);
  writes.addPair(info.analogGainAddress, request.analogRegisterGain);
  return writes;
}

}  // namespace

SENSOR_OV2685_EXPORT int32_t FillExposureSettings(RegSettingList* list,
                                                  ExposureFillRequest* request) {
  // A request without its register map is as unusable as no request.
  if (list == nullptr || request == nullptr || request->registerInfo == nullptr) {
    return sensor::kFailed;
  }
  const ExposureRegisterInfo& info = *request->registerInfo;
  return sensor::assembleRegisterList(list, info, exposureWrites(info, *request));
}
