// The host's exposure sequence: calculate, carry over, fill, and judge the achieved gain.
#include "exposure_run.h"

#include <cmath>
#include <limits>

#include "gain_decoding.h"
#include "reg_setting_storage.h"
#include "tool_common/exit_status.h"
#include "tool_common/stdout_capture.h"

namespace camera_host {
namespace {

// Room for both host lists at the largest count a map may pass, around the most writes a plug-in
// generates.
constexpr std::size_t kListCapacity = camera_sensors::registerListCapacity(kMaxSettingsCount);

// The host starts every real gain at unity, so a gain that a library does not report (the
// OV2685 has no digital gain) counts as 1.0 in the reported total.
ExposureResult unityResult() {
  // Value-initialising zeroes every code and line count first. CalculateExposure writes into this
  // record in place, so a field it leaves alone keeps these starting values.
  ExposureResult result{};
  result.analogRealGain = result.digitalRealGain = 1.0f;
  result.secondAnalogRealGain = result.secondDigitalRealGain = 1.0f;
  result.thirdAnalogRealGain = result.thirdDigitalRealGain = 1.0f;
  result.ISPDigitalGain = 1.0f;
  return result;
}

// Fields of an exposure that is not given stay zero. The third is copied whenever it is present;
// only the fill request makes it depend on the second.
ExposureRequest makeRequest(const ExposureInput& input) {
  ExposureRequest request{};
  request.realGain = input.first.gain;
  request.lineCount = input.first.lines;
  request.sensorMode = input.sensorMode;
  if (input.second) {
    request.secondRealGain = input.second->gain;
    request.secondLineCount = input.second->lines;
  }
  if (input.third) {
    request.thirdRealGain = input.third->gain;
    request.thirdLineCount = input.third->lines;
  }
  return request;
}

// Carries the codes and line counts of the result into a fill request, as a host does between
// the two calls.
ExposureFillRequest makeFillRequest(const ExposureResult& result, const ExposureInput& input,
                                    const ExposureRegisterInfo& info) {
  ExposureFillRequest fill{};
  // The fill request points into the map's register info, so it is only usable while `map` lives.
  fill.registerInfo = &info;
  fill.analogRegisterGain = result.analogRegisterGain;
  fill.digitalRegisterGain = result.digitalRegisterGain;
  fill.lineCount = result.lineCount;
  fill.frameLengthLines = input.frameLengthLines;
  fill.secondAnalogRegisterGain = result.secondAnalogRegisterGain;
  fill.secondDigitalRegisterGain = result.secondDigitalRegisterGain;
  fill.secondLineCount = result.secondLineCount;
  fill.thirdAnalogRegisterGain = result.thirdAnalogRegisterGain;
  fill.thirdDigitalRegisterGain = result.thirdDigitalRegisterGain;
  fill.thirdLineCount = result.thirdLineCount;
  // A second exposure is enabled when it is given. The third is enabled only together with it, so
  // a third given without a second stays disabled.
  fill.secondExposureEnabled = input.second ? 1u : 0u;
  fill.thirdExposureEnabled = input.second && input.third ? 1u : 0u;
  fill.sensorMode = input.sensorMode;
  return fill;
}

std::vector<ListEntry> tagEntries(const RegSetting* entries, uint32_t count, uint32_t preCount,
                                  uint32_t postCount) {
  std::vector<ListEntry> tagged;
  // Worked split: count 12, preCount 2 and postCount 3 give postStart 9, so indices 0-1 are
  // pre-settings, 2-8 generated and 9-11 post-settings. With count below postCount, postStart is
  // 0, and every entry past the pre-settings counts as post. Pre-settings are tested first, so
  // they win where the two ranges overlap.
  const uint32_t postStart = count >= postCount ? count - postCount : 0;
  // The loop stops at kListCapacity, so a count the plug-in reports beyond the storage never reads
  // past its array.
  for (uint32_t i = 0; i < count && i < kListCapacity; ++i) {
    const EntrySource source = i < preCount    ? EntrySource::PreSettings
                               : i < postStart ? EntrySource::Generated
                                               : EntrySource::PostSettings;
    tagged.push_back({i, entries[i], source});
  }
  return tagged;
}

std::string fillFailure(const SensorPlugin& plugin, const ExposureOutcome& outcome) {
  std::string message = plugin.module() + ": FillExposureSettings reported failure (result 0); " +
                        "the list holds " + std::to_string(outcome.count) + " entries";
  // The extra clause appears only when the map passes more settings than a list holds, which
  // preSettingsCount and postSettingsCount can ask for.
  if (outcome.preCount > REG_SETTING_LIST_INNER_CAPACITY ||
      outcome.postCount > REG_SETTING_LIST_INNER_CAPACITY) {
    message += "; the register map passes " + std::to_string(outcome.preCount) +
               " pre-settings and " + std::to_string(outcome.postCount) +
               " post-settings, its lists hold " + std::to_string(REG_SETTING_LIST_INNER_CAPACITY);
  }
  return message;
}

TotalGain judgeTotal(const ModuleInfo& module, const RegisterMap& map,
                     const ExposureOutcome& outcome, float requested) {
  const ExposureResult& r = outcome.result;
  TotalGain total{};
  total.requested = requested;
  // Multiplied in double so that the product of three floats is not rounded again to single
  // precision.
  total.reported = double(r.analogRealGain) * double(r.digitalRealGain) * double(r.ISPDigitalGain);
  total.programmedSensor = programmedSensorGain(module, map.registers.info, outcome.entries);
  // Without a decodable sensor gain, programmed stays empty and achieved() falls back to the
  // reported product.
  if (total.programmedSensor) total.programmed = *total.programmedSensor * double(r.ISPDigitalGain);
  total.modelledBy = unconfirmedGainModel(module);
  return total;
}

std::optional<uint32_t> lowerCodeProgrammed(const ModuleInfo& module,
                                            const ExposureOutcome& outcome) {
  const uint32_t given = outcome.fillRequestBefore.analogRegisterGain;
  const uint32_t programmed = outcome.fillRequestAfter.analogRegisterGain;
  // This qualifies only when the programmed code is exactly one below the given one (given 0x40,
  // programmed 0x3F) and a sensor gain was decoded. Testing programmed >= given first also rules
  // out programmed + 1 wrapping at the top of the range.
  if (programmed >= given || programmed + 1u != given || !outcome.total.programmedSensor) {
    return std::nullopt;
  }
  // Exact double equality: it holds only when the decoded gain is the lower code's own gain, with
  // any digital factor exactly 1.
  if (*outcome.total.programmedSensor != module.analogGain.gainOfCode(programmed)) {
    return std::nullopt;  // another register makes up for the lower code
  }
  return programmed;
}

}  // namespace

const char* entrySourceName(EntrySource source) {
  switch (source) {
    case EntrySource::PreSettings:
      return "pre-settings";
    case EntrySource::Generated:
      return "generated";
    case EntrySource::PostSettings:
      return "post-settings";
  }
  // Reached only for a value outside the three enumerators, such as one made by a cast.
  return "?";
}

double relativeError(double achieved, double requested) {
  // Example: achieved 7.5 against requested 8 gives -0.0625. A zero request has no relative error.
  if (requested == 0.0) return std::numeric_limits<double>::quiet_NaN();
  return (achieved - requested) / requested;
}

ExposureOutcome runExposure(const SensorPlugin& plugin, const ModuleInfo& module,
                            const RegisterMap& map, const ExposureInput& input) {
  // Both slots are looked up before either call, so a library lacking FillExposureSettings fails
  // before CalculateExposure runs.
  const auto calculate =
      plugin.requireSlot(&SensorLibraryAPITable::CalculateExposure, "CalculateExposure");
  const auto fill =
      plugin.requireSlot(&SensorLibraryAPITable::FillExposureSettings, "FillExposureSettings");

  ExposureOutcome outcome{};
  outcome.result = unityResult();
  const ExposureRequest request = makeRequest(input);
  // Output of both calls is appended to the same libraryOutput. Any result other than exactly 1,
  // other nonzero values included, is a failure.
  const int32_t calculated = tools::captureStdout(
      outcome.libraryOutput, [&] { return calculate(&outcome.result, &request); });
  if (calculated != 1) {
    throw tools::Failure(plugin.module() + ": CalculateExposure reported failure (result " +
                         std::to_string(calculated) + ")");
  }

  const ExposureRegisterInfo& info = map.registers.info;
  // fillRequestBefore keeps the request exactly as the result gave it. The plug-in receives
  // fillRequestAfter and may write into it, and lowerCodeProgrammed compares the two.
  outcome.fillRequestBefore = makeFillRequest(outcome.result, input, info);
  outcome.fillRequestAfter = outcome.fillRequestBefore;
  outcome.preCount = info.preSettings.count;
  outcome.postCount = info.postSettings.count;
  RegSettingListStorage<kListCapacity> list{};
  const int32_t filled = tools::captureStdout(
      outcome.libraryOutput, [&] { return fill(list.list(), &outcome.fillRequestAfter); });
  // The count is recorded before the result is checked, because the failure message reports it.
  outcome.count = list.count;
  outcome.entries = tagEntries(list.entries, list.count, outcome.preCount, outcome.postCount);
  if (filled != 1) throw tools::Failure(fillFailure(plugin, outcome));
  // Only the first exposure's gain is judged. The total must be set before lowerCodeProgrammed
  // runs, since it reads total.programmedSensor.
  outcome.total = judgeTotal(module, map, outcome, input.first.gain);
  outcome.lowerCodeProgrammed = lowerCodeProgrammed(module, outcome);
  return outcome;
}

}  // namespace camera_host
