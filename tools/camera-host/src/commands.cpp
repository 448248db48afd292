// The commands of camera-host: find the module, its library and its register map, make the
// calls, print the report.
#include "commands.h"

#include <cstdio>
#include <optional>

#include "module_catalog.h"
#include "register_map.h"
#include "report.h"
#include "sensor_plugin.h"
#include "statistics_and_white_balance.h"
#include "tool_common/checked_files.h"
#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"
#include "tool_common/stdout_capture.h"
#include "tool_common/version.h"

namespace camera_host {
namespace {

// The user's map is read before anything is loaded, so that a bad file is reported first.
std::optional<RegisterMap> userRegisterMap(const Options& options) {
  // Without --map there is no user map; otherwise the file is loaded for the named module.
  if (!options.mapFile) return std::nullopt;
  return loadRegisterMapFile(*options.mapFile, options.module);
}

RegisterMap registerMapFor(const Options& options, std::optional<RegisterMap> userMap) {
  // The module's default map is fetched only when no user map was given.
  return userMap ? std::move(*userMap) : defaultRegisterMap(options.module);
}

void applyAnalogGainCeiling(const SensorPlugin& plugin, const Options& options,
                            std::vector<std::string>& libraryOutput) {
  // The ceiling is passed on only when --max-analog-gain was given, and what the plug-in prints
  // during the call is captured into libraryOutput.
  if (!options.maxAnalogGain) return;
  const auto update =
      plugin.requireSlot(&SensorLibraryAPITable::UpdateMaxAnalogGain, "UpdateMaxAnalogGain");
  tools::captureStdout(libraryOutput, [&] { update(*options.maxAnalogGain); });
}

ReportHeader headerFor(const SensorPlugin& plugin, const RegisterMap* map) {
  // Stats and white-balance pass no map, which leaves the map source in the header empty.
  return {plugin.module(), plugin.path(), map ? map->source : std::string()};
}

PluginListing loadForListing(const std::string& directory, const std::string& module) {
  PluginListing listing;
  listing.module = module;
  listing.path = directory + "/" + pluginFileName(module);
  // A load failure of type tools::Failure is kept in the listing as text, so one broken plug-in
  // does not stop the listing of the others.
  try {
    const SensorPlugin plugin(directory, module);
    listing.table = plugin.table();
    listing.libraryOutput = plugin.loadOutput();
    listing.loaded = true;
  } catch (const tools::Failure& error) {
    listing.error = error.what();
  }
  return listing;
}

int runList(const Options& options) {
  const std::vector<std::string> modules = findPluginModules(options.pluginDir);
  if (!options.json) printPluginListHeadingText(options.pluginDir, modules.empty());
  std::vector<PluginListing> listings;
  bool allLoaded = true;
  // In text mode each plug-in's name and path are printed before it is loaded, so they are already
  // out if the load goes wrong.
  for (const std::string& module : modules) {
    if (!options.json)
      printPluginNameText(module, options.pluginDir + "/" + pluginFileName(module));
    listings.push_back(loadForListing(options.pluginDir, module));
    allLoaded = allLoaded && listings.back().loaded;
    if (!options.json) printPluginDetailsText(listings.back());
  }
  if (options.json) printPluginListJson(options.pluginDir, listings);
  // Any plug-in that failed to load makes the command fail; an empty directory succeeds.
  return allLoaded ? tools::kExitSuccess : tools::kExitFailure;
}

void requireExposureSlots(const SensorPlugin& plugin) {
  // Both calls are made only for their check; the slots they return are not kept.
  plugin.requireSlot(&SensorLibraryAPITable::CalculateExposure, "CalculateExposure");
  plugin.requireSlot(&SensorLibraryAPITable::FillExposureSettings, "FillExposureSettings");
}

// What expose and sweep share. `libraryOutput` holds what the plug-in printed while it was
// loaded and given the ceiling.
struct ExposureSession {
  const ModuleInfo& module;
  SensorPlugin plugin;
  RegisterMap map;
  std::vector<std::string> libraryOutput;
};

// Prepares a session step by step, in the order that decides which fault a bad call reports
// first: the module, the user's map file, the plug-in and its exposure slots, the shipped map
// (a module without exposure control ships none), the analog-gain ceiling.
ExposureSession openExposureSession(const Options& options) {
  const ModuleInfo& module = requireModule(options.module);
  std::optional<RegisterMap> userMap = userRegisterMap(options);
  SensorPlugin plugin(options.pluginDir, options.module);
  requireExposureSlots(plugin);
  RegisterMap map = registerMapFor(options, std::move(userMap));
  // The load output is copied before the ceiling is applied, so what the plug-in printed while
  // loading comes before what it printed for the ceiling.
  std::vector<std::string> libraryOutput = plugin.loadOutput();
  applyAnalogGainCeiling(plugin, options, libraryOutput);
  return {module, std::move(plugin), std::move(map), std::move(libraryOutput)};
}

int runExpose(const Options& options) {
  const ExposureSession session = openExposureSession(options);
  const ReportHeader header = headerFor(session.plugin, &session.map);
  if (!options.json) printExposurePreambleText(header, options.exposure);
  ExposureOutcome outcome =
      runExposure(session.plugin, session.module, session.map, options.exposure);
  // The session's output goes in front of the run's output, keeping the order in which the plug-in
  // printed.
  outcome.libraryOutput.insert(outcome.libraryOutput.begin(), session.libraryOutput.begin(),
                               session.libraryOutput.end());
  if (options.json) {
    printExposureJson(header, options.exposure, outcome);
  } else {
    printExposureResultsText(options.exposure, outcome);
  }
  return tools::kExitSuccess;
}

int runSweepCommand(const Options& options) {
  const ExposureSession session = openExposureSession(options);
  const ReportHeader header = headerFor(session.plugin, &session.map);
  const std::vector<float> gains = sweepGains(options.sweep);
  // Left empty in JSON mode, so rows are printed only in text mode, one by one as the sweep
  // produces them.
  SweepRowReady rowReady;
  if (!options.json) {
    printSweepPreambleText(header, options.exposure, gains.size());
    rowReady = printSweepRowText;
  }
  SweepOutcome sweep =
      runSweep(session.plugin, session.module, session.map, options.exposure, gains, rowReady);
  // Only the count of the session's lines is added to the sweep's total.
  sweep.libraryLines += session.libraryOutput.size();
  if (options.json) {
    printSweepJson(header, options.exposure, sweep);
  } else {
    printSweepSummaryText(sweep);
  }
  return tools::kExitSuccess;
}

// The block is binary: on the stream that carries the report it would make neither readable.
int writeExampleStatistics(const Options& options) {
  // Refused before the file is written, so standard output never receives any part of the block.
  if (tools::isStandardOutput(options.statsFile)) {
    throw tools::UsageError("--write-example " + tools::shownPath(options.statsFile) +
                            " is standard output, which carries the report: the binary block "
                            "and the report on one stream would make neither readable; write the "
                            "block to a file");
  }
  writeStatisticsFile(options.statsFile, exampleStatisticsBlock());
  std::printf("wrote a made-up %d-byte statistics block to %s\n", IMX586_STATS_BLOCK_BYTES,
              tools::shownPath(options.statsFile).c_str());
  return tools::kExitSuccess;
}

int runStats(const Options& options) {
  requireModule(options.module);
  // Writing the example needs neither a statistics file to read nor the plug-in.
  if (options.writeExampleStats) return writeExampleStatistics(options);
  // The block is read before the plug-in is loaded, so a bad statistics file is reported first.
  const std::vector<uint8_t> block = readStatisticsFile(options.statsFile);
  const SensorPlugin plugin(options.pluginDir, options.module);
  const ReportHeader header = headerFor(plugin, nullptr);
  if (!options.json) printStatisticsPreambleText(header, options.statsFile);
  ParsedStatistics stats = parseStatistics(plugin, block);
  stats.libraryOutput.insert(stats.libraryOutput.begin(), plugin.loadOutput().begin(),
                             plugin.loadOutput().end());
  if (options.json) {
    printStatisticsJson(header, options.statsFile, stats);
  } else {
    printStatisticsResultsText(stats);
  }
  return tools::kExitSuccess;
}

int runWhiteBalance(const Options& options) {
  requireModule(options.module);
  // White balance needs no register map.
  const SensorPlugin plugin(options.pluginDir, options.module);
  const ReportHeader header = headerFor(plugin, nullptr);
  if (!options.json) printWhiteBalancePreambleText(header, options.whiteBalanceGains);
  WhiteBalanceOutcome outcome = fillWhiteBalance(plugin, options.whiteBalanceGains);
  outcome.libraryOutput.insert(outcome.libraryOutput.begin(), plugin.loadOutput().begin(),
                               plugin.loadOutput().end());
  if (options.json) {
    printWhiteBalanceJson(header, outcome);
  } else {
    printWhiteBalanceResultsText(outcome);
  }
  return tools::kExitSuccess;
}

int runMap(const Options& options) {
  requireModule(options.module);
  // The map is printed as JSON whether or not --json was given, and no plug-in is loaded.
  const RegisterMap map = registerMapFor(options, userRegisterMap(options));
  std::printf("%s\n", registerMapToJson(map).c_str());
  return tools::kExitSuccess;
}

}  // namespace

int runCommand(const Options& options, const std::string& defaultPluginDir) {
  switch (options.command) {
    case Command::Help:
      std::fputs(helpText(defaultPluginDir).c_str(), stdout);
      return tools::kExitSuccess;
    case Command::Version:
      std::printf("%s\n", tools::versionLine("camera-host").c_str());
      return tools::kExitSuccess;
    case Command::List:
      return runList(options);
    case Command::Expose:
      return runExpose(options);
    case Command::Sweep:
      return runSweepCommand(options);
    case Command::Stats:
      return runStats(options);
    case Command::WhiteBalance:
      return runWhiteBalance(options);
    case Command::Map:
      return runMap(options);
  }
  // Reached only for a value outside the listed commands.
  return tools::kExitBadInput;
}

}  // namespace camera_host
