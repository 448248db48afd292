// Printing what the commands found, as text tables or as one JSON document.
#pragma once

#include <string>
#include <vector>

#include "exposure_run.h"
#include "gain_sweep.h"
#include "sensor_records.h"
#include "statistics_and_white_balance.h"

namespace camera_host {

struct PluginListing {
  std::string module;
  std::string path;
  bool loaded = false;
  std::string error;  // why it did not load
  SensorLibraryAPITable table{};
};

// What every per-module report names first.
struct ReportHeader {
  std::string module;
  std::string libraryPath;
  std::string mapSource;  // empty where no register map is used
};

void printPluginListText(const std::string& directory, const std::vector<PluginListing>& plugins);
void printPluginListJson(const std::string& directory, const std::vector<PluginListing>& plugins);

void printExposureText(const ReportHeader& header, const ExposureInput& input,
                       const ExposureOutcome& outcome);
void printExposureJson(const ReportHeader& header, const ExposureInput& input,
                       const ExposureOutcome& outcome);

void printSweepText(const ReportHeader& header, const ExposureInput& input,
                    const SweepOutcome& sweep);
void printSweepJson(const ReportHeader& header, const ExposureInput& input,
                    const SweepOutcome& sweep);

void printStatisticsText(const ReportHeader& header, const std::string& file,
                         const ParsedStatistics& stats);
void printStatisticsJson(const ReportHeader& header, const std::string& file,
                         const ParsedStatistics& stats);

void printWhiteBalanceText(const ReportHeader& header, const WhiteBalanceOutcome& outcome);
void printWhiteBalanceJson(const ReportHeader& header, const WhiteBalanceOutcome& outcome);

}  // namespace camera_host
