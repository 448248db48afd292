// The plug-ins with the two exposure slots only (IMX219, OV2685) and the one with none
// (LT7911UXC).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "library_drivers.h"
#include "seed_corpus.h"
#include "sensor_cases.h"

namespace behaviour {
namespace {

// Sizes of the seeded sweeps; changing either changes the recorded cases, so existing baselines
// would no longer match.
constexpr int kCalculateSweep = 500;
constexpr int kFillSweep = 200;
constexpr uint32_t kLastListedCode = 260;

// Every analog code up to past the largest either plug-in programs, and two far beyond.
void recordCodes(Recorder& recorder, Entry<FillExposureSettingsFn> fill) {
  const HostRegisterInfo info = makeRegisterInfo(2, 1);
  ExposureFillRequest request =
      makeFillRequest(info, {.digital = 256, .lines = 0x0ABC, .frameLength = 0x1234});
  std::vector<uint32_t> codes;
  for (uint32_t code = 0; code <= kLastListedCode; ++code) codes.push_back(code);
  // Codes 0..260 give 261 cases, and these three give 264 in all. 0xFFFF and 0x10000 sit either
  // side of the 16-bit boundary, and 0xFFFFFFFF is the largest value a uint32_t holds.
  codes.insert(codes.end(), {0xFFFFu, 0x10000u, 0xFFFFFFFFu});
  for (const uint32_t code : codes) {
    // Only the analog code changes between cases; the digital gain, line count and frame length
    // stay as set above.
    request.analogRegisterGain = code;
    recordFill(recorder, "fill/code/" + std::to_string(code), fill, request);
  }
}

// Line counts and frame lengths at every byte boundary of the registers they go to.
void recordLineCounts(Recorder& recorder, Entry<FillExposureSettingsFn> fill) {
  const HostRegisterInfo info = makeRegisterInfo(0, 0);
  ExposureFillRequest request = makeFillRequest(info, {.analog = 40, .digital = 256});
  const uint32_t counts[] = {0,         1,          0xFF,        0x100,      0x0ABC,   0x1234,
                             0xFFFF,    0x10000,    0x12345,     0xFFFFF,    0x100000, 0xFFFFFF,
                             0x1000000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
  for (const uint32_t count : counts) {
    request.lineCount = count;
    // The XOR with 0x5A5A makes the frame length differ from the line count, so their registers
    // can be told apart. For 0x0ABC it gives 0x50E6, and for 0 it gives 0x5A5A.
    request.frameLengthLines = count ^ 0x5A5A;
    recordFill(recorder, "fill/lines/" + std::to_string(count), fill, request);
  }
}

// `sensor` names the plug-in in the list of sensors and its fuzz target.
void recordTwoSlotSensor(const tools::SharedLibrary& library, Recorder& recorder,
                         const camera_sensors::CameraSensor& sensor, uint64_t seed) {
  recordApiTables(recorder, library);
  const SensorSlots slots = sensorSlots(library);
  const Entry<CalculateExposureFn>& calculate = slots.calculate;
  const Entry<FillExposureSettingsFn>& fill = slots.fill;
  // A plug-in missing either slot gets only its API-table cases.
  if (calculate == nullptr || fill == nullptr) return;
  recordNullPointers(recorder, slots);
  // Runs the edge gains in modes 0 and 3, then 500 seeded requests.
  recordCalculateSweeps(recorder, calculate, {0, 3}, kCalculateSweep, seed);
  recordCodeRoundTrips(recorder, calculate, sensor.analogGain, 0);
  recordCodes(recorder, fill);
  recordLineCounts(recorder, fill);
  const HostRegisterInfo info = makeRegisterInfo(0, 0);
  recordListLengths(
      recorder, "fill/lists", fill,
      makeFillRequest(info,
                      {.analog = 120, .digital = 256, .lines = 0x0ABC, .frameLength = 0x1234}));
  // seed + 1 gives the fill sweep a seed different from the one the calculate sweep uses.
  recordFillSweep(recorder, fill, kFillSweep, seed + 1);
  recordExposureSeeds(recorder, library, std::string(sensor.name));
}

}  // namespace

void recordImx219(const tools::SharedLibrary& library, Recorder& recorder, const DriveSettings&) {
  constexpr const camera_sensors::CameraSensor& kImx219 = camera_sensors::listedSensor("imx219");
  // Each plug-in's sweeps use their own seed: 219 here and 2685 for OV2685.
  recordTwoSlotSensor(library, recorder, kImx219, 219);
}

void recordOv2685(const tools::SharedLibrary& library, Recorder& recorder, const DriveSettings&) {
  constexpr const camera_sensors::CameraSensor& kOv2685 = camera_sensors::listedSensor("ov2685");
  recordTwoSlotSensor(library, recorder, kOv2685, 2685);
}

void recordLt7911uxc(const tools::SharedLibrary& library, Recorder& recorder,
                     const DriveSettings&) {
  // With no exposure slots, only the host table is exercised: first the fixed tables, then one
  // case per seed of the plug-in's corpus.
  recordApiTables(recorder, library);
  for (const SeedInput& seed : seedCorpus("lt7911uxc")) {
    FuzzInput input(seed.data, seed.size);
    recordApiTable(recorder, "seed/" + std::string(seed.name), library, input);
  }
}

}  // namespace behaviour
