// Fuzz target of sensor_imx586: every exported function with records filled from the input
// (any gains, NaN and infinities included, any codes, line counts, modes, flags and host list
// counts) and any analog-gain ceiling. Checks what each call may write and what it must leave.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "host_records.h"
#include "sensor_imx586.h"

namespace {

constexpr uint32_t kLastLimitedMode = 2;
constexpr uint32_t kLimitedModeAnalogCodeMax = 960;
constexpr uint32_t kDigitalCodeMax = 4095;
constexpr uint32_t kShiftAddress = 0x3100;
constexpr uint32_t kShiftMax = 7;
constexpr std::size_t kFirstExposureWrites = 9;
constexpr std::size_t kFurtherExposureWrites = 6;

// Mirrors the library's choice of path: a NaN third gain also counts as non-zero here.
bool threeExposurePath(const ExposureRequest& request) {
  return request.thirdRealGain != 0.0f &&
         GetLineCount(request.thirdLineCount, request.sensorMode) != 0;
}

// A digital code and its real gain describe the same 4.8 fixed-point value.
void checkDigitalGain(uint32_t code, float realGain) {
  FUZZ_CHECK(code <= kDigitalCodeMax);
  FUZZ_CHECK(realGain == static_cast<float>(code >> 8) + static_cast<float>(code & 0xFF) / 256.0f);
}

void checkAnalogGain(uint32_t code, float realGain, uint32_t mode) {
  // NaN fails both comparisons, so a NaN real gain is a finding.
  FUZZ_CHECK(realGain >= 1.0f && realGain <= 64.0f);
  if (mode <= kLastLimitedMode) FUZZ_CHECK(code <= kLimitedModeAnalogCodeMax);
}

void checkCalculateExposure(const ExposureRequest& request, const ExposureResult& prefill) {
  ExposureResult untouched = prefill;
  // Each null argument must be refused with 0 before anything is written.
  FUZZ_CHECK(CalculateExposure(nullptr, &request) == 0);
  FUZZ_CHECK(CalculateExposure(&untouched, nullptr) == 0);
  FUZZ_CHECK(std::memcmp(&untouched, &prefill, sizeof prefill) == 0);

  ExposureResult result = prefill;
  FUZZ_CHECK(CalculateExposure(&result, &request) == 1);
  const uint32_t mode = request.sensorMode;
  // GetLineCount is the library's own adjustment, so this checks only that CalculateExposure
  // applies it.
  FUZZ_CHECK(result.lineCount == GetLineCount(request.lineCount, mode));
  checkAnalogGain(result.analogRegisterGain, result.analogRealGain, mode);
  checkDigitalGain(result.digitalRegisterGain, result.digitalRealGain);
  checkAnalogGain(result.secondAnalogRegisterGain, result.secondAnalogRealGain, mode);
  checkDigitalGain(result.secondDigitalRegisterGain, result.secondDigitalRealGain);
  const uint32_t secondLines = GetLineCount(request.secondLineCount, mode);
  if (threeExposurePath(request)) {
    FUZZ_CHECK(result.secondLineCount == secondLines);
    FUZZ_CHECK(result.thirdLineCount == GetLineCount(request.thirdLineCount, mode));
    checkAnalogGain(result.thirdAnalogRegisterGain, result.thirdAnalogRealGain, mode);
    checkDigitalGain(result.thirdDigitalRegisterGain, result.thirdDigitalRealGain);
    FUZZ_CHECK(result.ISPDigitalGain == 1.0f);
    // Only bytes from the start up to reserved52, and the 12 bytes from lineCount, may change;
    // reserved52 and everything after keeps the prefill.
    fuzz::checkOnlyWritten(
        &prefill, &result, sizeof result,
        {{0, offsetof(ExposureResult, reserved52)}, {offsetof(ExposureResult, lineCount), 12}});
  } else {
    // The image processor never gets less than unity (NaN passes a NaN request through).
    FUZZ_CHECK(!(result.ISPDigitalGain < 1.0f));
    // The second exposure is at most shortened, to one line at the least; the shortening works
    // on the count in single precision, which may round it up above 2^24.
    const auto longest = static_cast<uint64_t>(static_cast<float>(secondLines));
    // Example: 16777219 lines becomes 16777220 as a float, so a shortened count up to 16777220
    // passes; 0 lines gives a bound of 1.
    FUZZ_CHECK(
        result.secondLineCount == secondLines ||
        (result.secondLineCount >= 1 && result.secondLineCount <= std::max<uint64_t>(longest, 1)));
    // Only the fields before thirdAnalogRealGain, ISPDigitalGain and the first two line counts may
    // change on this path.
    fuzz::checkOnlyWritten(&prefill, &result, sizeof result,
                           {{0, offsetof(ExposureResult, thirdAnalogRealGain)},
                            {offsetof(ExposureResult, ISPDigitalGain), 4},
                            {offsetof(ExposureResult, lineCount), 8}});
  }

  // A second call from the same prefill must give byte-identical output, which catches dependence
  // on earlier calls.
  ExposureResult again = prefill;
  CalculateExposure(&again, &request);
  FUZZ_CHECK(std::memcmp(&again, &result, sizeof result) == 0);
}

std::size_t generatedWrites(const ExposureFillRequest& request) {
  // Only exactly 1 enables an exposure. For example, second = 1 and third = 2 gives 15 writes;
  // both equal to 1 gives 21.
  if (request.secondExposureEnabled != 1) return kFirstExposureWrites;
  if (request.thirdExposureEnabled != 1) return kFirstExposureWrites + kFurtherExposureWrites;
  return kFirstExposureWrites + 2 * kFurtherExposureWrites;
}

void checkFillExposureSettings(const ExposureFillRequest& fill, const ExposureRegisterInfo& info) {
  ExposureFillRequest request = fill;
  fuzz::HostList list(fuzz::kLargestExposureList);
  const std::vector<uint8_t> before = list.bytes();
  // Both refusals must leave the list untouched before the real call is made.
  FUZZ_CHECK(FillExposureSettings(nullptr, &request) == 0);
  FUZZ_CHECK(FillExposureSettings(list.list(), nullptr) == 0);
  FUZZ_CHECK(list.unchangedSince(before));

  const int32_t result = FillExposureSettings(list.list(), &request);
  // The request must come back byte-identical.
  FUZZ_CHECK(std::memcmp(&request, &fill, sizeof fill) == 0);
  const std::size_t generated = generatedWrites(fill);
  fuzz::checkAssembledList(list, before, info, generated, result);
  // On refusal nothing was generated, so there is no shift entry to check.
  if (list.unchangedSince(before)) return;
  // The shift is the third generated write; for example, with 4 pre-settings it is entry 6, and it
  // must target 0x3100 with data from 0 to 7.
  const RegSetting& shift = list.entry(info.preSettings.count + 2);
  FUZZ_CHECK(shift.registerAddress == kShiftAddress && shift.registerData <= kShiftMax);

  // A fresh list with the same request must give the same result and the same bytes.
  fuzz::HostList again(fuzz::kLargestExposureList);
  FUZZ_CHECK(FillExposureSettings(again.list(), &request) == result);
  FUZZ_CHECK(again.bytes() == list.bytes());
}

// Each group is 5 bytes, and its first three bytes form a big-endian 24-bit value; for example, 01
// 02 03 gives 66051. The last two bytes are ignored.
uint32_t groupValue(const uint8_t* stats, uint32_t group) {
  const uint8_t* bytes = stats + 5 * group;
  return uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
}

void checkStatsBlockHeader(const StatsBlock& block, uint32_t entries, uint32_t kind) {
  FUZZ_CHECK(block.bufferKinds[0] == 5 && block.entryCount == entries);
  FUZZ_CHECK(block.fullScale == 12000000 && block.activeFlag == 1 && block.clearedWord == 0);
  FUZZ_CHECK(block.blockKind == kind && block.bufferCount == 1);
}

// The header fields StatsParse writes in one block, as byte ranges from the block's start.
constexpr fuzz::ByteRange kHeaderRanges[] = {{offsetof(StatsBlock, bufferKinds), 4},
                                             {offsetof(StatsBlock, entryCount), 10},
                                             {offsetof(StatsBlock, clearedWord), 4},
                                             {offsetof(StatsBlock, blockKind), 4},
                                             {offsetof(StatsBlock, bufferCount), 4}};

// Treats ParsedStats as two StatsBlocks back to back, histogram first, and allows changes only to
// the header ranges of each block.
void checkParsedStatsBytes(const ParsedStats& before, const ParsedStats& after) {
  for (std::size_t block = 0; block < 2; ++block) {
    const std::size_t base = block * sizeof(StatsBlock);
    const auto* was = reinterpret_cast<const uint8_t*>(&before) + base;
    const auto* is = reinterpret_cast<const uint8_t*>(&after) + base;
    fuzz::checkOnlyWritten(
        was, is, sizeof(StatsBlock),
        {kHeaderRanges[0], kHeaderRanges[1], kHeaderRanges[2], kHeaderRanges[3], kHeaderRanges[4]});
  }
}

void checkStatsParse(FuzzInput& input) {
  // Exactly the sizes the host guarantees, so that a read or write past them is caught.
  auto* stats = static_cast<uint8_t*>(std::malloc(IMX586_STATS_BLOCK_BYTES));
  input.fill(stats, IMX586_STATS_BLOCK_BYTES);
  auto* histogram = static_cast<uint32_t*>(std::malloc(IMX586_HISTOGRAM_BINS * sizeof(uint32_t)));
  auto* table = static_cast<uint32_t*>(std::malloc(IMX586_TABLE_VALUES * sizeof(uint32_t)));
  ParsedStats parsed;
  input.fill(&parsed, sizeof parsed);
  // Points the parse at heap blocks of exact size; all other bytes of `parsed` come from the
  // input.
  parsed.histogramBlock.buffers[0] = histogram;
  parsed.tableBlock.buffers[0] = table;
  // The snapshot includes the buffer pointers, so StatsParse must not change them.
  const ParsedStats before = parsed;

  StatsParse(stats, &parsed);
  checkParsedStatsBytes(before, parsed);
  checkStatsBlockHeader(parsed.histogramBlock, IMX586_HISTOGRAM_BINS, 0);
  checkStatsBlockHeader(parsed.tableBlock, IMX586_TABLE_VALUES, 3);
  uint32_t top = 0;
  // Groups 0 to 118 are copied as they are, groups 119 and up are summed into bin 119 (wrapping as
  // uint32_t), and bins above 119 must be zero.
  for (uint32_t k = 0; k < IMX586_HISTOGRAM_BINS; ++k) {
    if (k < 119) FUZZ_CHECK(histogram[k] == groupValue(stats, k));
    if (k >= 119) top += groupValue(stats, k);
    if (k > 119) FUZZ_CHECK(histogram[k] == 0);
  }
  FUZZ_CHECK(histogram[119] == top);
  for (uint32_t k = 0; k < IMX586_TABLE_VALUES; ++k) {
    // Table values read the groups that follow the histogram's groups.
    FUZZ_CHECK(table[k] == groupValue(stats, IMX586_HISTOGRAM_BINS + k));
  }
  std::free(table);
  std::free(histogram);
  std::free(stats);
}

void checkWhiteBalance(float first, float second, float third) {
  FUZZ_CHECK(FillAutoWhiteBalanceSettings(nullptr, first, second, third) == 0);
  constexpr std::size_t kWrites = 8;
  // Exactly eight entries, so a ninth write lands past the heap block.
  fuzz::HostList list(kWrites);
  const std::vector<uint8_t> before = list.bytes();
  FUZZ_CHECK(FillAutoWhiteBalanceSettings(list.list(), first, second, third) == 1);
  FUZZ_CHECK(list.count() == kWrites);
  fuzz::checkGeneratedEntries(list, 0, kWrites);
  const std::vector<uint8_t> after = list.bytes();
  FUZZ_CHECK(std::memcmp(before.data() + 4, after.data() + 4, 4) == 0);
  for (uint32_t i = 0; i < kWrites; ++i) {
    // The writes target consecutive addresses starting at 0x0B8E.
    FUZZ_CHECK(list.entry(i).registerAddress == 0x0B8E + i);
  }
  // The second gain programs the first and the last pair alike.
  FUZZ_CHECK(list.entry(0).registerData == list.entry(6).registerData);
  FUZZ_CHECK(list.entry(1).registerData == list.entry(7).registerData);
}

void checkLineCount(uint32_t lineCount, uint32_t mode) {
  const uint32_t adjusted = GetLineCount(lineCount, mode);
  // For lineCount 0, lineCount - 1u wraps to 4294967295, which this accepts.
  FUZZ_CHECK(adjusted == lineCount || adjusted == lineCount - 1u);
  if (mode > kLastLimitedMode) FUZZ_CHECK(adjusted % 2 == 0);
  // Examples: mode 0 with 8 lines must give 7, since 8 is even and not above 15; mode 3 with 9
  // lines must give 8.
  if (mode <= kLastLimitedMode) FUZZ_CHECK(adjusted % 2 == 1 || adjusted > 15);
}

void checkVerifyAnalogGain(uint32_t code, uint32_t mode, float prefill) {
  uint32_t verified = code;
  float realGain = prefill;
  VerifyAnalogGain(&verified, &realGain, mode);
  checkAnalogGain(verified, realGain, mode);
  // Only a code above 960 in modes 0 to 2 is clamped, to 960 with a real gain of 16; any other
  // code comes back unchanged.
  const bool limited = code > kLimitedModeAnalogCodeMax && mode <= kLastLimitedMode;
  FUZZ_CHECK(verified == (limited ? kLimitedModeAnalogCodeMax : code));
  if (limited) FUZZ_CHECK(realGain == 16.0f);
}

void checkApiTable(FuzzInput& input) {
  // The five slot offsets and the functions each must hold.
  fuzz::checkApiTableFill(&GetSensorLibraryAPIs,
                          {{16, reinterpret_cast<const void*>(&CalculateExposure)},
                           {24, reinterpret_cast<const void*>(&FillExposureSettings)},
                           {40, reinterpret_cast<const void*>(&FillAutoWhiteBalanceSettings)},
                           {80, reinterpret_cast<const void*>(&StatsParse)},
                           {96, reinterpret_cast<const void*>(&UpdateMaxAnalogGain)}},
                          input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  // The ceiling is set first, so every later call runs under it; short input reads as zeros from
  // here on.
  UpdateMaxAnalogGain(input.take<double>());
  const auto request = input.take<ExposureRequest>();
  const auto prefill = input.take<ExposureResult>();
  const ExposureRegisterInfo info = fuzz::takeRegisterInfo(input);
  const ExposureFillRequest fill = fuzz::takeFillRequest(input, info);
  checkCalculateExposure(request, prefill);
  checkFillExposureSettings(fill, info);

  // Each take consumes input in order, so the arguments are read into named values in a fixed
  // sequence before each check.
  const auto lineCount = input.take<uint32_t>();
  const auto lineMode = input.take<uint32_t>();
  checkLineCount(lineCount, lineMode);
  const auto code = input.take<uint32_t>();
  const auto codeMode = input.take<uint32_t>();
  checkVerifyAnalogGain(code, codeMode, input.take<float>());
  const auto first = input.take<float>();
  const auto second = input.take<float>();
  checkWhiteBalance(first, second, input.take<float>());
  checkApiTable(input);
  checkStatsParse(input);
  return 0;
}
