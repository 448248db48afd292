// Printing what the commands found, as text tables or as one JSON document. A text report
// prints what is known before a call into a plug-in first (the capture of the call flushes it),
// so that a plug-in that crashes leaves the report up to that call behind; a JSON document is
// printed whole at the end.
#pragma once

#include <array>
#include <cstddef>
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
  std::vector<std::string> libraryOutput;  // printed while it loaded and filled the table
};

// What every per-module report names first.
struct ReportHeader {
  std::string module;
  std::string libraryPath;
  std::string mapSource;  // empty where no register map is used
};

// list: the heading, then per plug-in its name before the load and the rest after it.
void printPluginListHeadingText(const std::string& directory, bool none);
void printPluginNameText(const std::string& module, const std::string& path);
void printPluginDetailsText(const PluginListing& plugin);
void printPluginListJson(const std::string& directory, const std::vector<PluginListing>& plugins);

void printExposurePreambleText(const ReportHeader& header, const ExposureInput& input);
void printExposureResultsText(const ExposureInput& input, const ExposureOutcome& outcome);
void printExposureJson(const ReportHeader& header, const ExposureInput& input,
                       const ExposureOutcome& outcome);

void printSweepPreambleText(const ReportHeader& header, const ExposureInput& input,
                            std::size_t gains);
void printSweepRowText(const SweepRow& row);
void printSweepSummaryText(const SweepOutcome& sweep);
void printSweepJson(const ReportHeader& header, const ExposureInput& input,
                    const SweepOutcome& sweep);

void printStatisticsPreambleText(const ReportHeader& header, const std::string& file);
void printStatisticsResultsText(const ParsedStatistics& stats);
void printStatisticsJson(const ReportHeader& header, const std::string& file,
                         const ParsedStatistics& stats);

void printWhiteBalancePreambleText(const ReportHeader& header, const std::array<float, 3>& gains);
void printWhiteBalanceResultsText(const WhiteBalanceOutcome& outcome);
void printWhiteBalanceJson(const ReportHeader& header, const WhiteBalanceOutcome& outcome);

}  // namespace camera_host
