// Fuzz target of sensor_ov2685: the gain split and the register list with records filled from
// the input (any gains, NaN and infinities included, any codes, line counts and host list
// counts). Checks what each call may write and what it must leave.
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "host_records.h"
#include "sensor_ov2685.h"

namespace {

constexpr uint32_t kTopCode = 248;
constexpr std::size_t kGeneratedWrites = 7;

void checkCalculateExposure(const ExposureRequest& request, const ExposureResult& prefill) {
  ExposureResult untouched = prefill;
  FUZZ_CHECK(CalculateExposure(nullptr, &request) == 0);
  FUZZ_CHECK(CalculateExposure(&untouched, nullptr) == 0);
  FUZZ_CHECK(std::memcmp(&untouched, &prefill, sizeof prefill) == 0);

  ExposureResult result = prefill;
  FUZZ_CHECK(CalculateExposure(&result, &request) == 1);
  // Any analog code from 0 to 248 passes.
  FUZZ_CHECK(result.analogRegisterGain <= kTopCode);
  const float sensorGain = result.analogRealGain;
  // The sensor's real gain must be exactly 1, 2 or 3, so NaN and infinite requests must still land
  // on one of these.
  FUZZ_CHECK(sensorGain == 1.0f || sensorGain == 2.0f || sensorGain == 3.0f);
  FUZZ_CHECK(result.digitalRegisterGain == 1);
  // The line count passes through unadjusted.
  FUZZ_CHECK(result.lineCount == request.lineCount);
  // Only the first eight bytes, digitalRegisterGain, ISPDigitalGain and lineCount may change;
  // every other byte keeps the prefill.
  fuzz::checkOnlyWritten(&prefill, &result, sizeof result,
                         {{0, 8},
                          {offsetof(ExposureResult, digitalRegisterGain), 4},
                          {offsetof(ExposureResult, ISPDigitalGain), 4},
                          {offsetof(ExposureResult, lineCount), 4}});
}

void checkFillExposureSettings(const ExposureFillRequest& fill, const ExposureRegisterInfo& info) {
  ExposureFillRequest request = fill;
  fuzz::HostList list(fuzz::kLargestExposureList);
  const std::vector<uint8_t> before = list.bytes();
  FUZZ_CHECK(FillExposureSettings(nullptr, &request) == 0);
  FUZZ_CHECK(FillExposureSettings(list.list(), nullptr) == 0);
  FUZZ_CHECK(list.unchangedSince(before));

  const int32_t result = FillExposureSettings(list.list(), &request);
  FUZZ_CHECK(std::memcmp(&request, &fill, sizeof fill) == 0);
  // Seven writes are expected whatever the exposure enable flags hold.
  fuzz::checkAssembledList(list, before, info, kGeneratedWrites, result);
}

void checkApiTable(FuzzInput& input) {
  // Only these two slots are checked; every other byte of the table must keep the host's.
  fuzz::checkApiTableFill(&GetSensorLibraryAPIs,
                          {{16, reinterpret_cast<const void*>(&CalculateExposure)},
                           {24, reinterpret_cast<const void*>(&FillExposureSettings)}},
                          input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  // Input is consumed in this order: request, prefill, register map, fill request, then the API
  // table's bytes.
  const auto request = input.take<ExposureRequest>();
  const auto prefill = input.take<ExposureResult>();
  const ExposureRegisterInfo info = fuzz::takeRegisterInfo(input);
  const ExposureFillRequest fill = fuzz::takeFillRequest(input, info);
  checkCalculateExposure(request, prefill);
  checkFillExposureSettings(fill, info);
  checkApiTable(input);
  return 0;
}
