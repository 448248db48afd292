// Cases shared by the sensor plug-ins: the host table, the exposure calculation and the
// register list, each driven through the slots the plug-in put into the host's table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "camera_sensors.h"
#include "fuzz_input.h"
#include "host_records.h"
#include "library_entry.h"
#include "recorder.h"
#include "sensor_records.h"
#include "tool_common/shared_library.h"

namespace behaviour {

// The plug-in's table entry, the table it fills (all slots null when it has no entry) and the
// table's slots as entries, each named like its slot.
struct SensorSlots {
  Entry<GetSensorLibraryAPIsFn> getApis;
  SensorLibraryAPITable table = {};
  Entry<CalculateExposureFn> calculate;
  Entry<FillExposureSettingsFn> fill;
  Entry<UpdateMaxAnalogGainFn> updateCeiling;
  Entry<StatsParseFn> parseStats;
  Entry<FillAutoWhiteBalanceSettingsFn> whiteBalance;
};
SensorSlots sensorSlots(const tools::SharedLibrary& library);

// GetSensorLibraryAPIs on host tables holding the pattern, zeros and all ones, twice each.
void recordApiTables(Recorder& recorder, const tools::SharedLibrary& library);

// One GetSensorLibraryAPIs call (twice on the same table) on a 128-byte host table.
void recordApiTable(Recorder& recorder, const std::string& id, const tools::SharedLibrary& library,
                    const uint8_t* hostBytes);
// The same on the host table a fuzz seed gives next, as the fuzz targets read it.
void recordApiTable(Recorder& recorder, const std::string& id, const tools::SharedLibrary& library,
                    FuzzInput& input);

// CalculateExposure on a result holding `prefill` (the pattern without it); returns the result.
ExposureResult recordCalculate(Recorder& recorder, const std::string& id,
                               Entry<CalculateExposureFn> calculate, const ExposureRequest& request,
                               const ExposureResult& prefill);
ExposureResult recordCalculate(Recorder& recorder, const std::string& id,
                               Entry<CalculateExposureFn> calculate,
                               const ExposureRequest& request);

// The host's round trip of every analog code a plug-in programs (`gain`, from the list of sensors),
// in sensor mode
// `mode` (one in which every code is reachable): a request that gives the code
// ("round-trip/<code>/code", where the plug-in reports the code's gain), then requests of exactly
// the gain reported for it (the host's gain of the code where the plug-in reports none) and of
// the floats just below and above it ("/exact", "/below", "/above"). A change of precision in the
// code of a gain shows here, at the very gains the plug-in reports.
void recordCodeRoundTrips(Recorder& recorder, Entry<CalculateExposureFn> calculate,
                          const camera_sensors::AnalogGainEncoding& gain, uint32_t mode);

// FillExposureSettings on a pattern-filled list; `request` points at the register map to use.
void recordFill(Recorder& recorder, const std::string& id, Entry<FillExposureSettingsFn> fill,
                const ExposureFillRequest& request);

// Null result, request and list pointers.
void recordNullPointers(Recorder& recorder, const SensorSlots& slots);

// Gains at and around every boundary the plug-ins know, and the values no gain should be.
const std::vector<float>& edgeGains();

// CalculateExposure over the edge gains (`modes` each) and a seeded sweep of `sweep` requests.
void recordCalculateSweeps(Recorder& recorder, Entry<CalculateExposureFn> calculate,
                           const std::vector<uint32_t>& modes, int sweep, uint64_t seed);

// FillExposureSettings with pre- and post-settings of every length 0..10 (and counts beyond the
// lists' capacity), starting from `base`, whose register map is replaced for each.
void recordListLengths(Recorder& recorder, const std::string& prefix,
                       Entry<FillExposureSettingsFn> fill, ExposureFillRequest base);

// A seeded sweep of `count` fill requests: codes, line counts, frame lengths, flags, modes and
// list lengths.
void recordFillSweep(Recorder& recorder, Entry<FillExposureSettingsFn> fill, int count,
                     uint64_t seed);

// The records an exposure fuzz seed gives, in the order the targets read them: the request, the
// result's prefill, the register map and the fill request (pointed at the map).
struct ExposureSeedRecords {
  ExposureRequest request;
  ExposureResult prefill;
  HostRegisterInfo info;
  ExposureFillRequest fill;
};
void takeExposureSeedRecords(FuzzInput& input, ExposureSeedRecords& records);

// "<prefix>calculate" and "<prefix>fill" with a seed's records.
void recordSeedExposure(Recorder& recorder, const std::string& prefix, const SensorSlots& slots,
                        const ExposureSeedRecords& records);

// The fuzz seeds of the imx219 and ov2685 targets: request, result prefill, register map, fill
// request and host table, in the order the targets read them.
void recordExposureSeeds(Recorder& recorder, const tools::SharedLibrary& library,
                         const std::string& target);

}  // namespace behaviour
