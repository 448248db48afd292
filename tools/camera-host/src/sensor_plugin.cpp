// Loading sensor plug-ins by file name and filling the host's table.
#include "sensor_plugin.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tool_common/shown_text.h"
#include "tool_common/stdout_capture.h"

namespace camera_host {
namespace {

constexpr std::string_view kPluginPrefix = "libsensor_";
constexpr std::string_view kPluginSuffix = ".so";

}  // namespace

// For example, module "imx586" gives "libsensor_imx586.so".
std::string pluginFileName(const std::string& module) {
  return std::string(kPluginPrefix) + module + std::string(kPluginSuffix);
}

std::vector<std::string> findPluginModules(const std::string& directory) {
  std::error_code error;
  // Uses the error_code constructor so that an unreadable directory becomes BadInput with the path
  // escaped, instead of a filesystem exception.
  std::filesystem::directory_iterator it(directory, error);
  if (error) {
    throw tools::BadInput("cannot read plug-in directory " + tools::shownPath(directory) + ": " +
                          error.message());
  }
  std::vector<std::string> modules;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    // Skips names with nothing between prefix and suffix. "libsensor_.so" is exactly 10 + 3
    // characters, so it is dropped.
    if (name.size() <= kPluginPrefix.size() + kPluginSuffix.size()) continue;
    if (!name.starts_with(kPluginPrefix) || !name.ends_with(kPluginSuffix)) continue;
    modules.push_back(name.substr(kPluginPrefix.size(),
                                  name.size() - kPluginPrefix.size() - kPluginSuffix.size()));
  }
  // Sorting makes the result independent of the order the directory yields entries.
  std::sort(modules.begin(), modules.end());
  return modules;
}

// Members are built in declaration order: module_, path_, loadOutput_, then library_. That order
// guarantees path_ and loadOutput_ exist before the library is opened and its output captured.
SensorPlugin::SensorPlugin(const std::string& directory, const std::string& module)
    : module_(module),
      path_(directory + "/" + pluginFileName(module)),
      library_(tools::captureStdout(loadOutput_, [&] { return tools::SharedLibrary(path_); })) {
  // table_ is zero-filled by its member initializer before the library fills it, so any slot the
  // library leaves alone reads null.
  const auto fillTable = library_.entry<GetSensorLibraryAPIsFn>("GetSensorLibraryAPIs");
  tools::captureStdout(loadOutput_, [&] { fillTable(&table_); });
}

void SensorPlugin::refuseNullSlot(const char* operation) const {
  throw tools::Failure(module_ + ": the library offers no " + operation + " (null slot in " +
                       tools::shownPath(path_) + ")");
}

// The order here is the order listings print in.
std::vector<SlotState> slotStates(const SensorLibraryAPITable& table) {
  return {
      {"CalculateExposure", table.CalculateExposure != nullptr},
      {"FillExposureSettings", table.FillExposureSettings != nullptr},
      {"FillAutoWhiteBalanceSettings", table.FillAutoWhiteBalanceSettings != nullptr},
      {"StatsParse", table.StatsParse != nullptr},
      {"UpdateMaxAnalogGain", table.UpdateMaxAnalogGain != nullptr},
  };
}

}  // namespace camera_host
