// The camera modules this host knows, in the order of their names.
#include "module_catalog.h"

#include <algorithm>
#include <array>
#include <string>

#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"

namespace camera_host {
namespace {

// The table is built once at compile time: a copy of camera_sensors::kCameraSensors sorted by
// name, so knownModules() and the list in requireModule's message come out in name order whatever
// the build list's order is.
constexpr auto kModules = [] {
  std::array<ModuleInfo, std::size(camera_sensors::kCameraSensors)> modules{};
  std::copy(std::begin(camera_sensors::kCameraSensors), std::end(camera_sensors::kCameraSensors),
            modules.begin());
  std::sort(modules.begin(), modules.end(),
            [](const ModuleInfo& a, const ModuleInfo& b) { return a.name < b.name; });
  return modules;
}();

}  // namespace

std::span<const ModuleInfo> knownModules() {
  return kModules;
}

// A linear search that returns the first match in name order; on a miss, the second loop joins
// every known name with ", " so the BadInput message lists them all.
const ModuleInfo& requireModule(std::string_view name) {
  for (const ModuleInfo& module : kModules) {
    if (module.name == name) return module;
  }
  std::string known;
  for (const ModuleInfo& module : kModules) {
    known += std::string(known.empty() ? "" : ", ") + std::string(module.name);
  }
  throw tools::BadInput("unknown module " + tools::quotedValue(name) + "; known modules: " + known);
}

}  // namespace camera_host
