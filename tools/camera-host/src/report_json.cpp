// JSON reports: one document on standard output, keys in a fixed order.
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "register_map.h"
#include "report.h"

namespace camera_host {
namespace {

using Json = nlohmann::ordered_json;

// Each report ends in a single call here: the whole document, indented by two spaces and followed
// by a newline.
void emit(const Json& document) {
  std::printf("%s\n", document.dump(2).c_str());
}

// The registerMap key is present only when the header names a map source.
Json headerJson(const ReportHeader& header) {
  Json json = {{"module", header.module}, {"library", header.libraryPath}};
  if (!header.mapSource.empty()) json["registerMap"] = header.mapSource;
  return json;
}

// NaN has no JSON form; it becomes null.
Json number(double value) {
  // Infinities are not finite either, so a relative error that divides by a zero request also
  // becomes null.
  return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// Keys for the second and third exposures appear only when those exposures were requested, so a
// single-exposure request has four keys.
Json requestJson(const ExposureInput& input) {
  Json json = {{"realGain", input.first.gain},
               {"lineCount", input.first.lines},
               {"sensorMode", input.sensorMode},
               {"frameLengthLines", input.frameLengthLines}};
  if (input.second) {
    json["secondRealGain"] = input.second->gain;
    json["secondLineCount"] = input.second->lines;
  }
  if (input.third) {
    json["thirdRealGain"] = input.third->gain;
    json["thirdLineCount"] = input.third->lines;
  }
  return json;
}

Json exposureJson(uint32_t analogCode, float analogGain, uint32_t digitalCode, float digitalGain,
                  uint32_t lines) {
  return {{"analogRegisterGain", analogCode},
          {"analogRealGain", analogGain},
          {"digitalRegisterGain", digitalCode},
          {"digitalRealGain", digitalGain},
          {"lineCount", lines}};
}

// The exposures array holds one object per requested exposure, in the same order as in the
// request.
Json resultJson(const ExposureInput& input, const ExposureResult& r) {
  Json exposures = Json::array();
  exposures.push_back(exposureJson(r.analogRegisterGain, r.analogRealGain, r.digitalRegisterGain,
                                   r.digitalRealGain, r.lineCount));
  if (input.second) {
    exposures.push_back(exposureJson(r.secondAnalogRegisterGain, r.secondAnalogRealGain,
                                     r.secondDigitalRegisterGain, r.secondDigitalRealGain,
                                     r.secondLineCount));
  }
  if (input.third) {
    exposures.push_back(exposureJson(r.thirdAnalogRegisterGain, r.thirdAnalogRealGain,
                                     r.thirdDigitalRegisterGain, r.thirdDigitalRealGain,
                                     r.thirdLineCount));
  }
  return {{"result", 1}, {"exposures", exposures}, {"ISPDigitalGain", r.ISPDigitalGain}};
}

// Optional values become null rather than being left out, so every totalGain object has the same
// seven keys.
Json totalJson(const TotalGain& total) {
  Json json = {{"requested", total.requested},
               {"reported", total.reported},
               {"reportedRelativeError", number(relativeError(total.reported, total.requested))}};
  json["programmedSensorGain"] = total.programmedSensor ? Json(*total.programmedSensor) : Json();
  json["achieved"] = total.programmed ? Json(*total.programmed) : Json();
  json["achievedRelativeError"] =
      total.programmed ? number(relativeError(*total.programmed, total.requested)) : Json();
  json["achievedModelledBy"] = total.modelledBy ? Json(*total.modelledBy) : Json();
  return json;
}

Json settingJson(const RegSetting& setting) {
  return {{"address", registerHex(setting.registerAddress, 4)},
          {"data", registerHex(setting.registerData, 2)},
          {"addressType", setting.addressType},
          {"dataType", setting.dataType},
          {"auxWord", setting.auxWord}};
}

// Index is set first so that it leads each ordered entry, followed by the setting's fields and
// then its source name.
Json listJson(const ExposureOutcome& outcome) {
  Json entries = Json::array();
  for (const ListEntry& entry : outcome.entries) {
    Json json = {{"index", entry.index}};
    json.update(settingJson(entry.setting));
    json["source"] = entrySourceName(entry.source);
    entries.push_back(json);
  }
  return {{"result", 1},
          {"count", outcome.count},
          {"preSettingsCount", outcome.preCount},
          {"postSettingsCount", outcome.postCount},
          {"analogRegisterGainBefore", outcome.fillRequestBefore.analogRegisterGain},
          {"analogRegisterGainAfter", outcome.fillRequestAfter.analogRegisterGain},
          {"programmedCodeOneBelow", outcome.lowerCodeProgrammed.has_value()},
          {"entries", entries}};
}

// Only the first buffer kind is reported.
Json blockJson(const StatsBlock& block) {
  return {{"bufferKind", block.bufferKinds[0]}, {"entryCount", block.entryCount},
          {"fullScale", block.fullScale},       {"activeFlag", block.activeFlag},
          {"clearedWord", block.clearedWord},   {"blockKind", block.blockKind},
          {"bufferCount", block.bufferCount}};
}

}  // namespace

// A plug-in that did not load gets only its error; a loaded one gets header words 1 and 2, a map
// from operation name to whether the table offers it, and what it printed.
void printPluginListJson(const std::string& directory, const std::vector<PluginListing>& plugins) {
  Json list = Json::array();
  for (const PluginListing& plugin : plugins) {
    Json json = {{"module", plugin.module}, {"library", plugin.path}, {"loaded", plugin.loaded}};
    if (!plugin.loaded) {
      json["error"] = plugin.error;
    } else {
      json["headerWords"] = {plugin.table.headerWords[1], plugin.table.headerWords[2]};
      Json slots = Json::object();
      for (const SlotState& slot : slotStates(plugin.table)) slots[slot.operation] = slot.offered;
      json["offers"] = slots;
      json["libraryOutput"] = plugin.libraryOutput;
    }
    list.push_back(json);
  }
  emit({{"pluginDirectory", directory}, {"plugins", list}});
}

// The sections follow the order of the work: request, calculation, total gain, the filled list,
// then the plug-in's printed lines.
void printExposureJson(const ReportHeader& header, const ExposureInput& input,
                       const ExposureOutcome& outcome) {
  Json document = headerJson(header);
  document["request"] = requestJson(input);
  document["calculateExposure"] = resultJson(input, outcome.result);
  document["totalGain"] = totalJson(outcome.total);
  document["fillExposureSettings"] = listJson(outcome);
  document["libraryOutput"] = outcome.libraryOutput;
  emit(document);
}

void printSweepJson(const ReportHeader& header, const ExposureInput& input,
                    const SweepOutcome& sweep) {
  Json document = headerJson(header);
  document["request"] = requestJson(input);
  // A sweep gives each row its own requested gain, so the request's single realGain is dropped.
  document["request"].erase("realGain");
  Json rows = Json::array();
  Json falls = Json::array();
  for (const SweepRow& row : sweep.rows) {
    const ExposureResult& r = row.result;
    rows.push_back({{"requested", row.requested},
                    {"analogRegisterGain", r.analogRegisterGain},
                    {"analogRealGain", r.analogRealGain},
                    {"digitalRegisterGain", r.digitalRegisterGain},
                    {"digitalRealGain", r.digitalRealGain},
                    {"ISPDigitalGain", r.ISPDigitalGain},
                    {"reported", row.total.reported},
                    {"achieved", row.total.achieved()},
                    {"relativeError", number(row.relativeError)},
                    {"achievedFalls", row.nonMonotonic},
                    {"programmedAnalogRegisterGain", row.programmedAnalogCode},
                    {"programmedCodeOneBelow", row.codeOneBelow}});
    // The requested gains of rows where the achieved gain fell are collected a second time, so a
    // reader can find them without scanning the rows.
    if (row.nonMonotonic) falls.push_back(row.requested);
  }
  document["rows"] = rows;
  document["achievedFallsAt"] = falls;
  // Only the first row's model is reported; the value is null when there are no rows or when that
  // row has none.
  document["achievedModelledBy"] = !sweep.rows.empty() && sweep.rows.front().total.modelledBy
                                       ? Json(*sweep.rows.front().total.modelledBy)
                                       : Json();
  document["libraryOutputLines"] = sweep.libraryLines;
  emit(document);
}

void printStatisticsJson(const ReportHeader& header, const std::string& file,
                         const ParsedStatistics& stats) {
  Json document = headerJson(header);
  document["file"] = file;
  Json histogram = blockJson(stats.record.histogramBlock);
  histogram["values"] = stats.histogram;
  Json table = blockJson(stats.record.tableBlock);
  table["values"] = stats.table;
  document["histogram"] = histogram;
  document["table"] = table;
  document["libraryOutput"] = stats.libraryOutput;
  emit(document);
}

void printWhiteBalanceJson(const ReportHeader& header, const WhiteBalanceOutcome& outcome) {
  Json document = headerJson(header);
  document["gains"] = outcome.gains;
  Json entries = Json::array();
  // Entries are numbered from 0 by their position in the list the plug-in filled.
  for (std::size_t i = 0; i < outcome.entries.size(); ++i) {
    Json json = {{"index", i}};
    json.update(settingJson(outcome.entries[i]));
    entries.push_back(json);
  }
  document["fillAutoWhiteBalanceSettings"] = {
      {"result", 1}, {"count", outcome.count}, {"entries", entries}};
  document["libraryOutput"] = outcome.libraryOutput;
  emit(document);
}

}  // namespace camera_host
