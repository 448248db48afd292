// The command line of camera-host: commands, options and the help text.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exposure_run.h"
#include "gain_sweep.h"
#include "tool_common/library_call.h"

namespace camera_host {

enum class Command { Help, Version, List, Expose, Sweep, Stats, WhiteBalance, Map };

struct Options {
  Command command = Command::Help;
  std::string module;
  std::string pluginDir;
  std::optional<std::string> mapFile;
  bool json = false;
  ExposureInput exposure{};
  std::optional<double> maxAnalogGain;  // above 0, like every gain the host sets
  SweepRange sweep{1.0, 32.0, 0.5};
  std::string statsFile;
  bool writeExampleStats = false;
  std::array<float, 3> whiteBalanceGains{};
  std::chrono::seconds callTimeout = tools::kDefaultCallDeadline;  // of every call into a plug-in
};

// Parses the arguments (argv without the program name). `defaultPluginDir` is used when
// --plugin-dir is not given. Throws tools::UsageError naming the option or value at fault.
Options parseCommandLine(const std::vector<std::string>& args, const std::string& defaultPluginDir);

// The --help text.
std::string helpText(const std::string& defaultPluginDir);

// The USAGE part of the help, which a command line without a command gets on standard error.
std::string usageText();

}  // namespace camera_host
