// The commands of camera-host: find the module, its library and its register map, make the
// calls, print the report.
#include "commands.h"

#include <cstdio>
#include <optional>

#include "errors.h"
#include "library_output.h"
#include "module_catalog.h"
#include "register_map.h"
#include "report.h"
#include "sensor_plugin.h"
#include "statistics_and_white_balance.h"

namespace camera_host {
namespace {

const ModuleInfo& resolveModule(const std::string& name) {
  const ModuleInfo* module = findModule(name);
  if (!module) {
    throw InputError("unknown module \"" + name + "\"; known modules: " + knownModuleNames());
  }
  return *module;
}

// The user's map is read before anything is loaded, so that a bad file is reported first.
std::optional<RegisterMap> userRegisterMap(const Options& options) {
  if (!options.mapFile) return std::nullopt;
  RegisterMap map = loadRegisterMapFile(*options.mapFile);
  if (!map.module.empty() && map.module != options.module) {
    throw InputError("register map " + *options.mapFile + " is for module \"" + map.module +
                     "\", not \"" + options.module + "\"");
  }
  return map;
}

RegisterMap registerMapFor(const Options& options, std::optional<RegisterMap> userMap) {
  return userMap ? std::move(*userMap) : defaultRegisterMap(options.module);
}

void applyAnalogGainCeiling(const SensorPlugin& plugin, const Options& options,
                            std::vector<std::string>& libraryOutput) {
  if (!options.maxAnalogGain) return;
  const UpdateMaxAnalogGainFn update = plugin.table().UpdateMaxAnalogGain;
  plugin.requireSlot(reinterpret_cast<const void*>(update), "UpdateMaxAnalogGain");
  captureLibraryOutput(libraryOutput, [&] {
    update(*options.maxAnalogGain);
    return 0;
  });
}

ReportHeader headerFor(const SensorPlugin& plugin, const RegisterMap* map) {
  return {plugin.module(), plugin.path(), map ? map->source : std::string()};
}

int runList(const Options& options) {
  std::vector<PluginListing> listings;
  bool allLoaded = true;
  for (const std::string& module : findPluginModules(options.pluginDir)) {
    PluginListing listing;
    listing.module = module;
    listing.path = options.pluginDir + "/" + pluginFileName(module);
    try {
      const SensorPlugin plugin(options.pluginDir, module);
      listing.table = plugin.table();
      listing.loaded = true;
    } catch (const LibraryError& error) {
      listing.error = error.what();
      allLoaded = false;
    }
    listings.push_back(listing);
  }
  if (options.json) {
    printPluginListJson(options.pluginDir, listings);
  } else {
    printPluginListText(options.pluginDir, listings);
  }
  return allLoaded ? kExitDone : kExitLibraryFailure;
}

void requireExposureSlots(const SensorPlugin& plugin) {
  plugin.requireSlot(reinterpret_cast<const void*>(plugin.table().CalculateExposure),
                     "CalculateExposure");
  plugin.requireSlot(reinterpret_cast<const void*>(plugin.table().FillExposureSettings),
                     "FillExposureSettings");
}

// What expose and sweep share, prepared in the order that decides which fault a bad call
// reports first: the module, the user's map file, the plug-in and its exposure slots, the
// register map, the analog-gain ceiling (with what the plug-in printed meanwhile).
struct ExposureSession {
  explicit ExposureSession(const Options& options)
      : module(resolveModule(options.module)),
        userMap(userRegisterMap(options)),
        plugin(options.pluginDir, options.module) {
    requireExposureSlots(plugin);
    map = registerMapFor(options, std::move(userMap));
    applyAnalogGainCeiling(plugin, options, ceilingOutput);
  }

  const ModuleInfo& module;
  std::optional<RegisterMap> userMap;
  const SensorPlugin plugin;
  RegisterMap map;
  std::vector<std::string> ceilingOutput;
};

int runExpose(const Options& options) {
  const ExposureSession session(options);
  ExposureOutcome outcome =
      runExposure(session.plugin, session.module, session.map, options.exposure);
  outcome.libraryOutput.insert(outcome.libraryOutput.begin(), session.ceilingOutput.begin(),
                               session.ceilingOutput.end());
  const ReportHeader header = headerFor(session.plugin, &session.map);
  if (options.json) {
    printExposureJson(header, options.exposure, outcome);
  } else {
    printExposureText(header, options.exposure, outcome);
  }
  return kExitDone;
}

int runSweepCommand(const Options& options) {
  const ExposureSession session(options);
  SweepOutcome sweep = runSweep(session.plugin, session.module, session.map, options.exposure,
                                sweepGains(options.sweep));
  sweep.libraryLines += session.ceilingOutput.size();
  const ReportHeader header = headerFor(session.plugin, &session.map);
  if (options.json) {
    printSweepJson(header, options.exposure, sweep);
  } else {
    printSweepText(header, options.exposure, sweep);
  }
  return kExitDone;
}

int runStats(const Options& options) {
  resolveModule(options.module);
  if (options.writeExampleStats) {
    writeStatisticsFile(options.statsFile, exampleStatisticsBlock());
    std::printf("wrote a made-up %d-byte statistics block to %s\n", IMX586_STATS_BLOCK_BYTES,
                options.statsFile.c_str());
    return kExitDone;
  }
  const std::vector<uint8_t> block = readStatisticsFile(options.statsFile);
  const SensorPlugin plugin(options.pluginDir, options.module);
  const ParsedStatistics stats = parseStatistics(plugin, block);
  if (options.json) {
    printStatisticsJson(headerFor(plugin, nullptr), options.statsFile, stats);
  } else {
    printStatisticsText(headerFor(plugin, nullptr), options.statsFile, stats);
  }
  return kExitDone;
}

int runWhiteBalance(const Options& options) {
  resolveModule(options.module);
  const SensorPlugin plugin(options.pluginDir, options.module);
  const WhiteBalanceOutcome outcome = fillWhiteBalance(plugin, options.whiteBalanceGains);
  if (options.json) {
    printWhiteBalanceJson(headerFor(plugin, nullptr), outcome);
  } else {
    printWhiteBalanceText(headerFor(plugin, nullptr), outcome);
  }
  return kExitDone;
}

int runMap(const Options& options) {
  resolveModule(options.module);
  const RegisterMap map = registerMapFor(options, userRegisterMap(options));
  std::printf("%s\n", registerMapToJson(map).c_str());
  return kExitDone;
}

}  // namespace

int runCommand(const Options& options, const std::string& defaultPluginDir) {
  switch (options.command) {
    case Command::Help:
      std::fputs(helpText(defaultPluginDir).c_str(), stdout);
      return kExitDone;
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
  return kExitBadInput;
}

}  // namespace camera_host
