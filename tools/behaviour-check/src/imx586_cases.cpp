// The IMX586 plug-in: its parity rule and analog limits, up to three exposures under every
// ceiling, the register list with the long-exposure shift, statistics and white balance.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "case_values.h"
#include "fuzz_input.h"
#include "library_drivers.h"
#include "record_text.h"
#include "seed_corpus.h"
#include "sensor_cases.h"
#include "sensor_imx586.h"
#include "sha256.h"

namespace behaviour {
namespace {

using GetLineCountFn = uint32_t (*)(uint32_t, uint32_t);
using VerifyAnalogGainFn = void (*)(uint32_t*, float*, uint32_t);

constexpr int kCalculateSweep = 800;
constexpr int kFillSweep = 300;
constexpr int kLineCountSweep = 200;
constexpr int kWhiteBalanceSweep = 150;
constexpr int kStatsSweep = 8;
// Base seed of the sweeps. Each sweep builds its own SeededValues from kSeed or from kSeed plus 1
// to 3, so adding a draw to one sweep does not shift the values of another.
constexpr uint64_t kSeed = 586;

// Modes for the calculation sweep. kEdgeModes adds 0x7FFFFFFF and 0xFFFFFFFF, the largest signed
// and unsigned words, for the line-count and verify cases.
const std::vector<uint32_t> kModes = {0, 1, 2, 3, 4};
const std::vector<uint32_t> kEdgeModes = {0, 1, 2, 3, 4, 0x7FFFFFFF, 0xFFFFFFFF};

// The imx586 entry of the list of sensors, found by name; the code round trips take its
// analogGain.
constexpr const camera_sensors::CameraSensor& kImx586 = camera_sensors::listedSensor("imx586");
// Mode 3 reaches every analog code (modes 0 to 2 stop at 960).
constexpr uint32_t kEveryCodeMode = 3;

// The entry points shared with the other plug-ins, plus GetLineCount and VerifyAnalogGain.
// recordImx586 records nothing beyond the API tables when any of these is empty.
struct Imx586Entries {
  SensorSlots slots;
  Entry<GetLineCountFn> lineCount;
  Entry<VerifyAnalogGainFn> verify;
};

// Decimal text of a word, used in the ids and texts of this file.
std::string u(uint32_t value) {
  return std::to_string(value);
}

void recordLineCount(Recorder& recorder, const std::string& id, Entry<GetLineCountFn> lineCount,
                     uint32_t count, uint32_t mode) {
  // The text repeats both arguments beside the returned word, so a record reads alone, e.g.
  // "GetLineCount(16, 0) = " followed by the result.
  recorder.record(id, [&] {
    return "GetLineCount(" + u(count) + ", " + u(mode) + ") = " + u(lineCount(count, mode));
  });
}

void recordCeiling(Recorder& recorder, const std::string& id, Entry<UpdateMaxAnalogGainFn> update,
                   double ceiling) {
  // The update runs before the text is built, and its ceiling stays in the library for every
  // calculation recorded after it, until the next update.
  recorder.record(id, [&] {
    update(ceiling);
    return "UpdateMaxAnalogGain(" + doubleText(ceiling) + ")";
  });
}

void recordLineCounts(Recorder& recorder, Entry<GetLineCountFn> lineCount) {
  // Counts either side of 16, 1000, 2^16 and 2^31 and at both ends of the word, each with every
  // edge mode: 18 counts by 7 modes give 126 records before the sweep.
  const uint32_t counts[] = {0,     1,      2,          3,           14,          15,
                             16,    17,     1000,       1001,        65535,       65536,
                             65537, 131071, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  for (const uint32_t mode : kEdgeModes) {
    for (const uint32_t count : counts) {
      recordLineCount(recorder, "line/" + u(count) + "-" + u(mode), lineCount, count, mode);
    }
  }
  SeededValues values(kSeed);
  for (int i = 0; i < kLineCountSweep; ++i) {
    // When below(2) is 0 the count is below(40), near the small edges above, else a whole word; a
    // mode is a whole word when below(4) is 0, else below(6), which also reaches mode 5, absent
    // from kEdgeModes.
    const uint32_t count = values.below(2) == 0 ? values.below(40) : values.word();
    const uint32_t mode = values.below(4) == 0 ? values.word() : values.below(6);
    recordLineCount(recorder, "line/sweep/" + std::to_string(i), lineCount, count, mode);
  }
}

void recordVerify(Recorder& recorder, Entry<VerifyAnalogGainFn> verify) {
  // Codes either side of 960, where modes 0 to 2 stop, and around 1008, 1016 and 1024, each with
  // every edge mode: 22 codes by 7 modes give 154 records.
  const uint32_t codes[] = {0,    1,    511,  512,   768,        896,        959,  960,
                            961,  1000, 1007, 1008,  1009,       1016,       1023, 1024,
                            1025, 2048, 4095, 65536, 0x7FFFFFFF, 0xFFFFFFFFu};
  for (const uint32_t mode : kEdgeModes) {
    for (const uint32_t code : codes) {
      recorder.record("verify/" + u(code) + "-" + u(mode), [&] {
        // verified starts as the given code and the call writes through its pointer, so the text
        // shows the code before and after. The gain starts as the fill pattern, so a gain the call
        // leaves alone shows as pattern words.
        uint32_t verified = code;
        float gain;
        fillPattern(gain);
        verify(&verified, &gain, mode);
        return "VerifyAnalogGain(" + u(code) + ", " + u(mode) + ") code=" + u(verified) +
               " gain=" + renderWords(&gain, "f");
      });
    }
  }
}

// The two- and three-exposure paths at their boundaries: shortening of the second exposure,
// a third exposure of no lines, negative and NaN third gains.
void recordExposurePaths(Recorder& recorder, Entry<CalculateExposureFn> calculate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Fourteen requests, recorded as calculate/path/0 to calculate/path/13 in this order; inserting
  // one renumbers every later id.
  const ExposureRequest requests[] = {
      {64.0f, 1000, 0.0f, 0, 0.5f, 1000, 0},  {64.0f, 1000, 4.0f, 500, 0.5f, 1000, 3},
      {64.0f, 1000, 0.0f, 0, 0.0f, 1000, 0},  {64.0f, 1000, 4.0f, 0, 2.0f, 1000, 3},
      {64.0f, 1000, 4.0f, 0, 2.0f, 1000, 0},  {2.0f, 1000, -1.0f, 7, 2.0f, 999, 3},
      {2.0f, 1000, nan, 7, 2.0f, 999, 3},     {1000.0f, 1000, 0.0f, 0, 1.5f, 3, 0},
      {1000.0f, 1000, 0.0f, 0, 1e-30f, 1, 0}, {1000.0f, 1000, 0.0f, 0, 0.999f, 0xFFFFFFFFu, 3},
      {8.0f, 16, 0.0f, 0, 0.5f, 0, 0},        {8.0f, 16, 0.0f, 0, nan, 2000, 3},
      {100.0f, 5, 300.0f, 9, 0.25f, 17, 2},   {0.5f, 2, 0.5f, 2, 0.5f, 2, 1},
  };
  int number = 0;
  for (const ExposureRequest& request : requests) {
    recordCalculate(recorder, "calculate/path/" + std::to_string(number++), calculate, request);
  }
}

// The ceiling applies from the next calculation on; each value is followed by the same batch.
void recordCeilings(Recorder& recorder, const Imx586Entries& entries) {
  // Each of the 12 values is followed by 2 modes times 10 gains, 240 calculations in all. The list
  // ends at 64.0, so the library is not left at the NaN ceiling before it.
  const double ceilings[] = {128.0,
                             32.0,
                             16.0,
                             1.5,
                             1.0,
                             0.5,
                             0.0,
                             -1.0,
                             1e300,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             64.0};
  const float gains[] = {0.5f, 1.0f, 2.0f, 16.0f, 20.0f, 63.99f, 64.0f, 100.0f, 200.0f, 1e30f};
  int number = 0;
  for (const double ceiling : ceilings) {
    const std::string prefix = "ceiling/" + std::to_string(number++) + "/";
    recordCeiling(recorder, prefix + "update", entries.slots.updateCeiling, ceiling);
    for (const uint32_t mode : {0u, 3u}) {
      for (const float gain : gains) {
        // The gain goes into the first and third fields and half of it into the fifth, with 1000,
        // 100 and 500 between them: gain 20 gives 20, 20 and 10.
        const ExposureRequest request = {gain, 1000, gain, 100, gain * 0.5f, 500, mode};
        recordCalculate(recorder, prefix + floatText(gain) + "-" + u(mode), entries.slots.calculate,
                        request);
      }
    }
  }
}

// The long-exposure shift, the 16-bit cut of the other exposures and the gain code bytes.
void recordFillEdges(Recorder& recorder, Entry<FillExposureSettingsFn> fill) {
  const HostRegisterInfo info = makeRegisterInfo(0, 0);
  // secondLines 70000 and thirdDigital 0xABCDE are above 0xFFFF, so the 16-bit cut of the other
  // exposures shows in these lists. lines and mode stay 0 because each case sets them.
  const ExposureFillRequest base = makeFillRequest(info, {.analog = 960,
                                                          .digital = 4095,
                                                          .frameLength = 0x1234,
                                                          .secondAnalog = 0x1FF,
                                                          .secondDigital = 0x100,
                                                          .secondLines = 70000,
                                                          .thirdAnalog = 768,
                                                          .thirdDigital = 0xABCDE,
                                                          .thirdLines = 1001,
                                                          .secondEnabled = 1,
                                                          .thirdEnabled = 1});
  // Line counts around 1000, 2^16, 2^17, 2^23, 2^24 and the top of the word, each in mode 0 and
  // mode 3: 17 counts by 2 modes give 34 records.
  const uint32_t counts[] = {0,       1,        1000,       1001,        65535,      65536,
                             65537,   100000,   131071,     131072,      200000,     8388607,
                             8388608, 16777215, 0x7FFFFFFF, 0xFFFFFFFEu, 0xFFFFFFFFu};
  for (const uint32_t mode : {0u, 3u}) {
    for (const uint32_t count : counts) {
      ExposureFillRequest request = base;
      request.lineCount = count;
      request.sensorMode = mode;
      recordFill(recorder, "fill/lines/" + u(count) + "-" + u(mode), fill, request);
    }
  }
  // Flags of 2 and 0xFFFFFFFF show whether the plug-in tests a flag for non-zero or for 1. Line
  // count and mode are fixed, so only the flags differ between these records.
  const uint32_t flags[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 2}, {0xFFFFFFFFu, 1}};
  for (const auto& flag : flags) {
    ExposureFillRequest request = base;
    request.lineCount = 1000;
    request.sensorMode = 0;
    request.secondExposureEnabled = flag[0];
    request.thirdExposureEnabled = flag[1];
    recordFill(recorder, "fill/flags/" + u(flag[0]) + "-" + u(flag[1]), fill, request);
  }
}

void recordFillLists(Recorder& recorder, Entry<FillExposureSettingsFn> fill) {
  const HostRegisterInfo info = makeRegisterInfo(0, 0);
  // Mode 3, with the second and third exposures both described, so the three lengths differ only
  // in which exposures are enabled.
  const ExposureFillRequest base = makeFillRequest(info, {.analog = 512,
                                                          .digital = 300,
                                                          .lines = 1000,
                                                          .frameLength = 1200,
                                                          .secondDigital = 256,
                                                          .secondLines = 500,
                                                          .thirdAnalog = 768,
                                                          .thirdDigital = 256,
                                                          .thirdLines = 250,
                                                          .mode = 3});
  for (const uint32_t enabled : {0u, 1u, 2u}) {
    ExposureFillRequest request = base;
    // 0 clears both flags, 1 sets the second and 2 sets both, giving one, two and three exposures
    // under ids fill/exposures1 to fill/exposures3.
    request.secondExposureEnabled = enabled == 0 ? 0 : 1;
    request.thirdExposureEnabled = enabled == 2 ? 1 : 0;
    recordListLengths(recorder, "fill/exposures" + u(enabled + 1), fill, request);
  }
}

void recordWhiteBalance(Recorder& recorder, Entry<FillAutoWhiteBalanceSettingsFn> whiteBalance) {
  const auto one = [&](const std::string& id, float first, float second, float third) {
    recorder.record(id, [&] {
      // A fresh pattern-filled list for each call, so the text shows only what this call wrote.
      HostList list;
      const int32_t rc = whiteBalance(list.list(), first, second, third);
      return "FillAutoWhiteBalanceSettings(" + floatText(first) + ", " + floatText(second) + ", " +
             floatText(third) + ") -> " + std::to_string(rc) + "\nlist " + list.text();
    });
  };
  // With a null list only the return code is recorded, as there is no list to print.
  recorder.record("white-balance/null", [&] {
    return "FillAutoWhiteBalanceSettings(null, 1, 1.5, 0.5) -> " +
           std::to_string(whiteBalance(nullptr, 1.0f, 1.5f, 0.5f));
  });
  const std::vector<float>& gains = edgeGains();
  for (std::size_t i = 0; i < gains.size(); ++i) {
    // Offsets 7 and 19 put each edge gain beside two others: with 24 gains, i = 20 takes gains 20,
    // 3 and 15.
    one("white-balance/edge/" + std::to_string(i), gains[i], gains[(i + 7) % gains.size()],
        gains[(i + 19) % gains.size()]);
  }
  // Values just under and at 2 and 256, then 2^32, 1e10 and 2^16, which reach the edges of the
  // 16-bit and 32-bit ranges or pass them.
  const float more[][3] = {
      {1.0f, 1.5f, 0.5f}, {1.999f, 255.99f, 256.0f}, {4294967296.0f, 1e10f, 65536.0f}};
  for (std::size_t i = 0; i < sizeof more / sizeof more[0]; ++i) {
    one("white-balance/fixed/" + std::to_string(i), more[i][0], more[i][1], more[i][2]);
  }
  SeededValues values(kSeed + 2);
  for (int i = 0; i < kWhiteBalanceSweep; ++i) {
    const float first = values.grid(0.0f, 8.0f);
    const float second = values.below(4) == 0 ? values.anyFloat() : values.grid(0.0f, 300.0f);
    one("white-balance/sweep/" + std::to_string(i), first, second, values.grid(0.0f, 4.0f));
  }
}

// StatsParse into host arrays and a record filled with `prefill` bytes (the pattern when null).
void recordStats(Recorder& recorder, Entry<StatsParseFn> parse, const std::string& id,
                 const uint8_t* block, const uint8_t* prefill) {
  recorder.record(id, [&] {
    // Host arrays the parser reaches through buffers[0] of each block. They start as the pattern,
    // so bins it never writes show as pattern runs.
    uint32_t histogram[IMX586_HISTOGRAM_BINS];
    uint32_t table[IMX586_TABLE_VALUES];
    fillPattern(histogram);
    fillPattern(table);
    ParsedStats parsed;
    // A seed's prefill copies raw bytes over the whole record, pointers included. buffers[0] is
    // set afterwards, so the parse still writes into the host arrays.
    if (prefill != nullptr) {
      std::memcpy(&parsed, prefill, sizeof parsed);
    } else {
      fillPattern(parsed);
    }
    parsed.histogramBlock.buffers[0] = histogram;
    parsed.tableBlock.buffers[0] = table;
    // Taken after buffers[0] is set, so buffersKept compares against the pointers the host handed
    // over, not against the prefill.
    const ParsedStats before = parsed;
    parse(block, &parsed);
    std::string text =
        "StatsParse(block " + sha256Hex(block, IMX586_STATS_BLOCK_BYTES).substr(0, 16) + ")";
    for (const StatsBlock* b : {&parsed.histogramBlock, &parsed.tableBlock}) {
      // Offset of this block inside ParsedStats, used to find the same block's buffers in before.
      const std::size_t offset =
          reinterpret_cast<const uint8_t*>(b) - reinterpret_cast<const uint8_t*>(&parsed);
      const bool buffersKept =
          std::memcmp(b->buffers, reinterpret_cast<const uint8_t*>(&before) + offset,
                      sizeof b->buffers) == 0;
      text +=
          std::string("\nblock buffers=") + (buffersKept ? "kept" : "changed") + " " +
          renderWords(reinterpret_cast<const uint8_t*>(b) + sizeof b->buffers, "uuuuuuxuxxxxuxux");
    }
    return text + "\nhistogram " + renderRuns(histogram, IMX586_HISTOGRAM_BINS) + "\ntable " +
           renderRuns(table, IMX586_TABLE_VALUES);
  });
}

void recordStatsBlocks(Recorder& recorder, Entry<StatsParseFn> parse) {
  uint8_t block[IMX586_STATS_BLOCK_BYTES];
  const struct {
    const char* name;
    uint8_t byte;
  } fills[] = {{"zeros", 0x00}, {"ones", 0xFF}, {"pattern", kPatternByte}};
  for (const auto& fill : fills) {
    std::memset(block, fill.byte, sizeof block);
    recordStats(recorder, parse, std::string("stats/") + fill.name, block, nullptr);
  }
  // Ramp bytes i * 7 + i / 5, cut to 8 bits: i = 10 gives 72, and i = 40 gives 288, stored as 32.
  for (std::size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(i * 7 + i / 5);
  recordStats(recorder, parse, "stats/ramp", block, nullptr);
  SeededValues values(kSeed + 3);
  for (int n = 0; n < kStatsSweep; ++n) {
    // Each byte takes the low 8 bits of a fresh word, and every byte of the reused block is
    // overwritten.
    for (uint8_t& byte : block) byte = static_cast<uint8_t>(values.word());
    recordStats(recorder, parse, "stats/sweep/" + std::to_string(n), block, nullptr);
  }
}

// The fuzz seeds in the order the imx586 target reads them: ceiling, request, result prefill,
// register map, fill request, then the extra entry points, the host table and the statistics.
void recordSeeds(Recorder& recorder, const tools::SharedLibrary& library,
                 const Imx586Entries& entries) {
  const SensorSlots& slots = entries.slots;
  // Every field is taken in the fixed order the fuzz target reads it. Moving one take shifts every
  // later field of every seed.
  for (const SeedInput& seed : seedCorpus("imx586")) {
    const std::string prefix = "seed/" + std::string(seed.name) + "/";
    FuzzInput input(seed.data, seed.size);
    // The seed's ceiling is set before its exposure records, so they run under it.
    recordCeiling(recorder, prefix + "update", slots.updateCeiling, input.take<double>());
    ExposureSeedRecords records;
    takeExposureSeedRecords(input, records);
    recordSeedExposure(recorder, prefix, entries.slots, records);
    const auto count = input.take<uint32_t>();
    const auto lineMode = input.take<uint32_t>();
    recordLineCount(recorder, prefix + "line", entries.lineCount, count, lineMode);
    // code and gain hold the seed's values and are passed to VerifyAnalogGain by address; given
    // keeps the code from before the call for the text.
    uint32_t code = input.take<uint32_t>();
    const auto codeMode = input.take<uint32_t>();
    float gain = input.take<float>();
    recorder.record(prefix + "verify", [&] {
      const uint32_t given = code;
      entries.verify(&code, &gain, codeMode);
      return "VerifyAnalogGain(" + u(given) + ", " + u(codeMode) + ") code=" + u(code) +
             " gain=" + floatText(gain);
    });
    const float gains[3] = {input.take<float>(), input.take<float>(), input.take<float>()};
    recorder.record(prefix + "white-balance", [&] {
      HostList list;
      const int32_t rc = slots.whiteBalance(list.list(), gains[0], gains[1], gains[2]);
      return "FillAutoWhiteBalanceSettings -> " + std::to_string(rc) + " list " + list.text();
    });
    recordApiTable(recorder, prefix + "api", library, input);
    uint8_t block[IMX586_STATS_BLOCK_BYTES];
    // The statistics block and then the bytes for the whole ParsedStats come last, after
    // recordApiTable has been given the input.
    input.fill(block, sizeof block);
    uint8_t parsedPrefill[sizeof(ParsedStats)];
    input.fill(parsedPrefill, sizeof parsedPrefill);
    recordStats(recorder, slots.parseStats, prefix + "stats", block, parsedPrefill);
  }
  // Leaves the library at ceiling 64.0, the value recordCeilings also ends with, instead of the
  // last seed's ceiling.
  recordCeiling(recorder, "seed/restore-ceiling", slots.updateCeiling, 64.0);
}

}  // namespace

void recordImx586(const tools::SharedLibrary& library, Recorder& recorder, const DriveSettings&) {
  // API tables are recorded before the entries are checked, so a library that lacks an entry point
  // still has its table records.
  recordApiTables(recorder, library);
  Imx586Entries entries{sensorSlots(library),
                        optionalEntry<GetLineCountFn>(library, "GetLineCount"),
                        optionalEntry<VerifyAnalogGainFn>(library, "VerifyAnalogGain")};
  const SensorSlots& slots = entries.slots;
  // Every case below needs all seven entry points. A library without one gets no further records
  // rather than a failure.
  if (slots.calculate == nullptr || slots.fill == nullptr || slots.updateCeiling == nullptr ||
      slots.parseStats == nullptr || slots.whiteBalance == nullptr ||
      entries.lineCount == nullptr || entries.verify == nullptr) {
    return;
  }
  recordNullPointers(recorder, slots);
  recordLineCounts(recorder, entries.lineCount);
  recordVerify(recorder, entries.verify);
  // Calculations with the ceiling the library has when it is loaded.
  recordCalculateSweeps(recorder, slots.calculate, kModes, kCalculateSweep, kSeed);
  // Round trips against the listed analogGain in kEveryCodeMode, still under the ceiling the
  // library has when loaded.
  recordCodeRoundTrips(recorder, slots.calculate, kImx586.analogGain, kEveryCodeMode);
  recordExposurePaths(recorder, slots.calculate);
  // Ceilings come after every calculation that expects the loaded ceiling, because each update
  // stays in force. Moving this earlier changes what the sweeps above record.
  recordCeilings(recorder, entries);
  recordFillEdges(recorder, slots.fill);
  recordFillLists(recorder, slots.fill);
  recordFillSweep(recorder, slots.fill, kFillSweep, kSeed + 1);
  recordWhiteBalance(recorder, slots.whiteBalance);
  recordStatsBlocks(recorder, slots.parseStats);
  // Seeds run last because they change the ceiling, and recordSeeds restores only 64.0.
  recordSeeds(recorder, library, entries);
}

}  // namespace behaviour
