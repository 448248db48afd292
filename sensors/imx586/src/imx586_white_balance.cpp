// Programs the three white-balance gains as 8.8 fixed-point codes into the four gain register
// pairs at 0x0B8E to 0x0B95; the second gain drives both the first and the last pair.
#include "register_list.h"
#include "saturate.h"
#include "sensor_imx586.h"

namespace {

constexpr uint32_t kFirstPairAddress = 0x0B8E;
constexpr uint32_t kSecondPairAddress = 0x0B90;
constexpr uint32_t kThirdPairAddress = 0x0B92;
constexpr uint32_t kFourthPairAddress = 0x0B94;
constexpr float kCodeSteps = 256.0f;

// The white-balance list carries no host settings around the generated writes.
constexpr ExposureRegisterInfo kNoHostSettings{};

// Unsigned 8.8 code of the gain; only its low 16 bits reach the register pair.
uint32_t gainCode(float gain) {
  return sensor::saturatingCast<uint32_t>(gain * kCodeSteps) & 0xFFFFu;
}

}  // namespace

SENSOR_IMX586_EXPORT int32_t FillAutoWhiteBalanceSettings(RegSettingList* list, float firstGain,
                                                          float secondGain, float thirdGain) {
  if (list == nullptr) return sensor::kFailed;
  sensor::GeneratedWrites writes;
  writes.addPair(kFirstPairAddress, gainCode(secondGain));
  writes.addPair(kSecondPairAddress, gainCode(firstGain));
  writes.addPair(kThirdPairAddress, gainCode(thirdGain));
  writes.addPair(kFourthPairAddress, gainCode(secondGain));
  return sensor::assembleRegisterList(list, kNoHostSettings, writes);
}
