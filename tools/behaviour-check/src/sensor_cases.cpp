// Host table, exposure calculation and register-list cases shared by the sensor plug-ins.
#include "sensor_cases.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "case_values.h"
#include "fuzz_input.h"
#include "record_text.h"
#include "seed_corpus.h"

namespace behaviour {
namespace {

// A host table longer than the record: nothing past byte 104 is the plug-in's.
constexpr std::size_t kHostTableBytes = 128;
// List lengths from zero up to this capacity, inclusive, are swept exhaustively in
// recordListLengths and drawn at random in recordFillSweep.
constexpr uint32_t kMaxListLength = REG_SETTING_LIST_INNER_CAPACITY;

// Numbers are padded to four digits, so ids up to 9999 sort in numeric order. Larger numbers
// simply print wider, for example "12345".
std::string caseNumber(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", number);
  return text;
}

// A value below one of `bounds`, picked at random; a bound of 0 stands for any 32-bit value.
uint32_t belowOneOf(SeededValues& values, std::initializer_list<uint32_t> bounds) {
  // First one bound is drawn uniformly by index, then a value below it. For example, drawing index
  // 1 of {32, 70000, 0x1000000, 0} gives below(70000), while drawing the 0 gives a full word.
  const uint32_t bound = bounds.begin()[values.below(static_cast<uint32_t>(bounds.size()))];
  return bound == 0 ? values.word() : values.below(bound);
}

// Line counts: small ones (parity rules), ordinary ones, and any 32-bit value.
uint32_t sweepLineCount(SeededValues& values) {
  return belowOneOf(values, {32, 70000, 0x1000000, 0});
}

// Gains: the working ranges, the boundaries, and any float at all.
float sweepGain(SeededValues& values) {
  // Draws 0 and 1 both pick the 0 to 70 grid, so that range gets two of the six draws. Draw 5
  // picks one of the edge gains.
  switch (values.below(6)) {
    case 0:
    case 1:
      return values.grid(0.0f, 70.0f);
    case 2:
      return values.grid(0.9f, 2.1f);
    case 3:
      return values.grid(10.0f, 32.0f);
    case 4:
      return values.anyFloat();
    default:
      return edgeGains()[values.below(static_cast<uint32_t>(edgeGains().size()))];
  }
}

uint32_t sweepCode(SeededValues& values) {
  return belowOneOf(values, {300, 1100, 5000, 0});
}

ExposureRequest sweepRequest(SeededValues& values, const std::vector<uint32_t>& modes) {
  ExposureRequest request;
  request.realGain = sweepGain(values);
  request.lineCount = sweepLineCount(values);
  // Each field is drawn in its own statement, so the order of draws from the seed is fixed.
  // Reordering these lines changes every case after the first for a given seed.
  request.thirdRealGain = values.below(2) == 0 ? 0.0f : sweepGain(values);
  request.thirdLineCount = sweepLineCount(values);
  request.secondRealGain = sweepGain(values);
  request.secondLineCount = sweepLineCount(values);
  // One draw in eight uses any 32-bit word as the mode; the others pick from modes, which must not
  // be empty.
  request.sensorMode = values.below(8) == 0
                           ? values.word()
                           : modes[values.below(static_cast<uint32_t>(modes.size()))];
  return request;
}

uint32_t sweepFlag(SeededValues& values) {
  // Draws 0 to 2 give 1, draws 3 to 5 give 0, draw 6 gives 2 and draw 7 gives 3. So 1 and 0 each
  // come up three times in eight, and 2 and 3 once each.
  const uint32_t pick = values.below(8);
  return pick < 3 ? 1 : (pick < 6 ? 0 : pick - 4);
}

// A host's request of one gain for the first and the second exposure (the IMX586 takes the
// second as what the first leaves over).
ExposureRequest roundTripRequest(float gain, uint32_t mode) {
  // Both gain positions get the same gain with 1000 lines each, and the other gain and line count
  // are zero.
  return {gain, 1000, 0.0f, 0, gain, 1000, mode};
}

// A gain that only `code` stands for: halfway to the next code's gain, or just above the last
// code's gain.
float gainGivingCode(const camera_sensors::AnalogGainEncoding& encoding, uint32_t code) {
  // For any code but the last, the two gains are averaged in double and then rounded to float. For
  // example, code gains of 2.0 and 2.5 give 2.25. The last code gets the next float above its own
  // gain.
  const double gain = encoding.gainOfCode(code);
  if (code == encoding.lastCode) {
    return std::nextafter(static_cast<float>(gain), std::numeric_limits<float>::infinity());
  }
  return static_cast<float>((gain + encoding.gainOfCode(code + 1)) / 2.0);
}

}  // namespace

// When GetSensorLibraryAPIs is found, it fills the table once, and each entry is then wrapped by
// guarded under its own name.
SensorSlots sensorSlots(const tools::SharedLibrary& library) {
  SensorSlots slots;
  slots.getApis = optionalEntry<GetSensorLibraryAPIsFn>(library, "GetSensorLibraryAPIs");
  if (slots.getApis != nullptr) slots.getApis(&slots.table);
  const SensorLibraryAPITable& table = slots.table;
  slots.calculate = library.guarded(table.CalculateExposure, "CalculateExposure");
  slots.fill = library.guarded(table.FillExposureSettings, "FillExposureSettings");
  slots.updateCeiling = library.guarded(table.UpdateMaxAnalogGain, "UpdateMaxAnalogGain");
  slots.parseStats = library.guarded(table.StatsParse, "StatsParse");
  slots.whiteBalance =
      library.guarded(table.FillAutoWhiteBalanceSettings, "FillAutoWhiteBalanceSettings");
  return slots;
}

void recordApiTable(Recorder& recorder, const std::string& id, const tools::SharedLibrary& library,
                    const uint8_t* hostBytes) {
  // The table is 128 bytes, prefilled with the host's bytes, so apiTableText can show what the
  // plug-in wrote against what the host put there. A second call on the filled table is compared
  // byte by byte: an identical result prints "same", otherwise the whole table is printed again.
  recorder.record(id, [&] {
    const auto getApis = optionalEntry<GetSensorLibraryAPIsFn>(library, "GetSensorLibraryAPIs");
    if (getApis == nullptr) return std::string("GetSensorLibraryAPIs missing");
    // Aligned like the record, so the byte buffer can be passed in as a SensorLibraryAPITable.
    alignas(SensorLibraryAPITable) uint8_t table[kHostTableBytes];
    std::memcpy(table, hostBytes, sizeof table);
    getApis(reinterpret_cast<SensorLibraryAPITable*>(table));
    std::string text =
        "GetSensorLibraryAPIs " + apiTableText(table, hostBytes, sizeof table, library);
    uint8_t first[kHostTableBytes];
    // A snapshot taken before the second call, for the byte comparison.
    std::memcpy(first, table, sizeof first);
    getApis(reinterpret_cast<SensorLibraryAPITable*>(table));
    return text + (std::memcmp(first, table, sizeof table) == 0
                       ? "; again: same"
                       : "; again: " + apiTableText(table, hostBytes, sizeof table, library));
  });
}

void recordApiTable(Recorder& recorder, const std::string& id, const tools::SharedLibrary& library,
                    FuzzInput& input) {
  // The host's prefill comes from the next 128 bytes of the input.
  uint8_t host[kHostTableBytes];
  input.fill(host, sizeof host);
  recordApiTable(recorder, id, library, host);
}

void recordApiTables(Recorder& recorder, const tools::SharedLibrary& library) {
  const struct {
    const char* name;
    uint8_t byte;
  } fills[] = {{"pattern", kPatternByte}, {"zeros", 0x00}, {"ones", 0xFF}};
  for (const auto& fill : fills) {
    uint8_t host[kHostTableBytes];
    std::memset(host, fill.byte, sizeof host);
    recordApiTable(recorder, std::string("api/") + fill.name, library, host);
  }
}

ExposureResult recordCalculate(Recorder& recorder, const std::string& id,
                               Entry<CalculateExposureFn> calculate, const ExposureRequest& request,
                               const ExposureResult& prefill) {
  // The result starts as a copy of prefill and is returned after the call. Callers such as
  // recordCodeRoundTrips read the gain the library reported from it.
  ExposureResult result = prefill;
  recorder.record(id, [&] {
    const int32_t rc = calculate(&result, &request);
    return "CalculateExposure(" + requestText(request) + ") -> " + std::to_string(rc) + " result " +
           resultText(result);
  });
  return result;
}

ExposureResult recordCalculate(Recorder& recorder, const std::string& id,
                               Entry<CalculateExposureFn> calculate,
                               const ExposureRequest& request) {
  ExposureResult prefill;
  // Any byte the call does not write keeps the pattern byte.
  fillPattern(prefill);
  return recordCalculate(recorder, id, calculate, request, prefill);
}

void recordCodeRoundTrips(Recorder& recorder, Entry<CalculateExposureFn> calculate,
                          const camera_sensors::AnalogGainEncoding& gain, uint32_t mode) {
  const float infinity = std::numeric_limits<float>::infinity();
  // Each code from firstCode through lastCode gets up to four cases: "code" (only when
  // gain.reported), "exact", "below" and "above". When the gain is reported, the library's own
  // reported gain for a request aimed at this code is used. Otherwise the encoding's gain for the
  // code is used. That gain is then requested exactly and one float step to either side.
  for (uint32_t code = gain.firstCode; code <= gain.lastCode; ++code) {
    const std::string prefix = "round-trip/" + std::to_string(code) + "/";
    float reported = static_cast<float>(gain.gainOfCode(code));
    if (gain.reported) {
      const ExposureRequest request = roundTripRequest(gainGivingCode(gain, code), mode);
      reported = recordCalculate(recorder, prefix + "code", calculate, request).analogRealGain;
    }
    recordCalculate(recorder, prefix + "exact", calculate, roundTripRequest(reported, mode));
    recordCalculate(recorder, prefix + "below", calculate,
                    roundTripRequest(std::nextafter(reported, -infinity), mode));
    recordCalculate(recorder, prefix + "above", calculate,
                    roundTripRequest(std::nextafter(reported, infinity), mode));
  }
}

void recordFill(Recorder& recorder, const std::string& id, Entry<FillExposureSettingsFn> fill,
                const ExposureFillRequest& request) {
  recorder.record(id, [&] {
    // Each case gets a fresh HostList. It also writes into a copy of the request, so
    // requestChanges can compare the original with what the call wrote.
    HostList list;
    ExposureFillRequest written = request;
    const int32_t rc = fill(list.list(), &written);
    return "FillExposureSettings(" + fillRequestText(request) + ") -> " + std::to_string(rc) +
           "\nlist " + list.text() + "\n" + requestChanges(request, written);
  });
}

void recordNullPointers(Recorder& recorder, const SensorSlots& slots) {
  const Entry<CalculateExposureFn>& calculate = slots.calculate;
  const Entry<FillExposureSettingsFn>& fill = slots.fill;
  // Nothing is recorded unless both entries exist, so a library without either one has no null
  // cases.
  if (calculate == nullptr || fill == nullptr) return;
  ExposureRequest request = {2.0f, 1000, 0.0f, 0, 0.0f, 0, 0};
  recorder.record("null/calculate-result", [&] {
    return "CalculateExposure(null, " + requestText(request) + ") -> " +
           std::to_string(calculate(nullptr, &request));
  });
  recorder.record("null/calculate-request", [&] {
    ExposureResult result;
    fillPattern(result);
    const int32_t rc = calculate(&result, nullptr);
    return "CalculateExposure(result, null) -> " + std::to_string(rc) + " result " +
           resultText(result);
  });
  // Register info with counts 2 and 1, shared by the two fill cases below.
  const HostRegisterInfo info = makeRegisterInfo(2, 1);
  const ExposureFillRequest fillRequest =
      makeFillRequest(info, {.analog = 100, .lines = 1000, .frameLength = 1200});
  recorder.record("null/fill-list", [&] {
    ExposureFillRequest written = fillRequest;
    const int32_t rc = fill(nullptr, &written);
    return "FillExposureSettings(null, " + fillRequestText(fillRequest) + ") -> " +
           std::to_string(rc) + " " + requestChanges(fillRequest, written);
  });
  recorder.record("null/fill-request", [&] {
    HostList list;
    const int32_t rc = fill(list.list(), nullptr);
    return "FillExposureSettings(list, null) -> " + std::to_string(rc) + " list " + list.text();
  });
}

const std::vector<float>& edgeGains() {
  // Built once, on the first call. The order of the 48 values fixes the calculate/edge case
  // numbers. The list includes both zeros, a negative gain, the smallest denormal, neighbouring
  // floats of 1, 15.5, 27 and 64, both infinities and both signs of NaN.
  static const std::vector<float> gains = {0.0f,
                                           -0.0f,
                                           -1.0f,
                                           std::numeric_limits<float>::denorm_min(),
                                           1e-30f,
                                           0.1f,
                                           0.5f,
                                           std::nextafter(1.0f, 0.0f),
                                           1.0f,
                                           std::nextafter(1.0f, 2.0f),
                                           1.5f,
                                           1.99f,
                                           2.0f,
                                           2.5f,
                                           3.0f,
                                           3.5f,
                                           4.0f,
                                           8.0f,
                                           9.846154f,
                                           10.0f,
                                           10.66f,
                                           10.6667f,
                                           11.0f,
                                           12.8f,
                                           15.5f,
                                           std::nextafter(15.5f, 16.0f),
                                           15.99609375f,
                                           16.0f,
                                           20.0f,
                                           25.6f,
                                           27.0f,
                                           std::nextafter(27.0f, 28.0f),
                                           30.0f,
                                           63.99f,
                                           64.0f,
                                           std::nextafter(64.0f, 65.0f),
                                           100.0f,
                                           128.0f,
                                           200.0f,
                                           1000.0f,
                                           65536.0f,
                                           1e10f,
                                           1e30f,
                                           FLT_MAX,
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::quiet_NaN(),
                                           -std::numeric_limits<float>::quiet_NaN()};
  return gains;
}

void recordCalculateSweeps(Recorder& recorder, Entry<CalculateExposureFn> calculate,
                           const std::vector<uint32_t>& modes, int sweep, uint64_t seed) {
  // The numbering continues across modes. With two modes the edge ids run from 0000 to 0095, 48
  // gains per mode.
  int number = 0;
  for (const uint32_t mode : modes) {
    for (const float gain : edgeGains()) {
      // Each edge case asks for 1001 lines, with the second and third exposures zeroed.
      const ExposureRequest request = {gain, 1001, 0.0f, 0, 0.0f, 0, mode};
      recordCalculate(recorder, "calculate/edge/" + caseNumber(number++), calculate, request);
    }
  }
  // The sweep depends only on seed and modes, so the same seed repeats the same cases. Sweep ids
  // start at 0000 independently of the edge numbering.
  SeededValues values(seed);
  for (int i = 0; i < sweep; ++i) {
    recordCalculate(recorder, "calculate/sweep/" + caseNumber(i), calculate,
                    sweepRequest(values, modes));
  }
}

void recordListLengths(Recorder& recorder, const std::string& prefix,
                       Entry<FillExposureSettingsFn> fill, ExposureFillRequest base) {
  // base is a copy, so the caller's request is not changed. Each case points registerInfo at an
  // info that lives only for that call and records it as prefix/preN-postM.
  const auto one = [&](uint32_t pre, uint32_t post) {
    const HostRegisterInfo info = makeRegisterInfo(pre, post);
    base.registerInfo = &info.info;
    recordFill(recorder, prefix + "/pre" + std::to_string(pre) + "-post" + std::to_string(post),
               fill, base);
  };
  // Every pair of counts from zero to kMaxListLength is recorded, both ends included, giving
  // (kMaxListLength+1)² cases.
  for (uint32_t pre = 0; pre <= kMaxListLength; ++pre) {
    for (uint32_t post = 0; post <= kMaxListLength; ++post) one(pre, post);
  }
  // Counts beyond the ten entries of the host's lists.
  const uint32_t beyond[][2] = {{11, 0},
                                {0, 11},
                                {10, 11},
                                {12, 12},
                                {kLargestSettingsCount, kLargestSettingsCount},
                                {0xFFFFFFFFu, 0},
                                {0, 0xFFFFFFFFu}};
  // Seven more pairs past the capacity, including kLargestSettingsCount and 0xFFFFFFFF on either
  // side.
  for (const auto& counts : beyond) one(counts[0], counts[1]);
}

void recordFillSweep(Recorder& recorder, Entry<FillExposureSettingsFn> fill, int count,
                     uint64_t seed) {
  SeededValues values(seed);
  for (int i = 0; i < count; ++i) {
    const uint32_t pre = values.below(kMaxListLength + 1);   // one value per statement: the
    const uint32_t post = values.below(kMaxListLength + 1);  // order of arguments is unspecified
    const HostRegisterInfo info = makeRegisterInfo(pre, post);
    FillValues fields;  // one value per statement, in this order
    fields.analog = sweepCode(values);
    fields.digital = sweepCode(values);
    fields.lines = sweepLineCount(values);
    // Frame lengths are below 0x10000, or any 32-bit value.
    fields.frameLength = belowOneOf(values, {0x10000, 0});
    fields.secondAnalog = sweepCode(values);
    fields.secondDigital = sweepCode(values);
    fields.secondLines = sweepLineCount(values);
    fields.thirdAnalog = sweepCode(values);
    fields.thirdDigital = sweepCode(values);
    fields.thirdLines = sweepLineCount(values);
    fields.secondEnabled = sweepFlag(values);
    fields.thirdEnabled = sweepFlag(values);
    // One draw in eight uses any word as the mode; the others use a value below 5.
    fields.mode = values.below(8) == 0 ? values.word() : values.below(5);
    recordFill(recorder, "fill/sweep/" + caseNumber(i), fill, makeFillRequest(info, fields));
  }
}

// The records are read in a fixed order: request, result prefill, register info, then fill
// request. Changing that order would replay every seed differently.
void takeExposureSeedRecords(FuzzInput& input, ExposureSeedRecords& records) {
  records.request = input.take<ExposureRequest>();
  records.prefill = input.take<ExposureResult>();
  // makeRegisterInfo with zero counts builds the host's storage first. The register info taken
  // from the input then overwrites its info field.
  records.info = makeRegisterInfo(0, 0);
  records.info.info = input.take<ExposureRegisterInfo>();
  records.fill = input.take<ExposureFillRequest>();
  // The pointer bytes taken from the input are replaced by a pointer into records itself. The
  // records must therefore stay at one address while fill is in use, since a copy would still
  // point at the original.
  records.fill.registerInfo = &records.info.info;
}

void recordSeedExposure(Recorder& recorder, const std::string& prefix, const SensorSlots& slots,
                        const ExposureSeedRecords& records) {
  // The seed's own prefill is used here instead of the pattern.
  recordCalculate(recorder, prefix + "calculate", slots.calculate, records.request,
                  records.prefill);
  recordFill(recorder, prefix + "fill", slots.fill, records.fill);
}

void recordExposureSeeds(Recorder& recorder, const tools::SharedLibrary& library,
                         const std::string& target) {
  // The slots are looked up once per target and used for every seed.
  const SensorSlots slots = sensorSlots(library);
  for (const SeedInput& seed : seedCorpus(target)) {
    const std::string prefix = "seed/" + std::string(seed.name) + "/";
    FuzzInput input(seed.data, seed.size);
    ExposureSeedRecords records;
    takeExposureSeedRecords(input, records);
    recordSeedExposure(recorder, prefix, slots, records);
    // The API-table case uses the next 128 bytes of the input, after the four records.
    recordApiTable(recorder, prefix + "api", library, input);
  }
}

}  // namespace behaviour
