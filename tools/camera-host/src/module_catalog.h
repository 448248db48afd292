// The camera modules this host knows: the build's list of sensors, with the register addresses
// each plug-in reads and how its register writes encode the sensor gain.
#pragma once

#include <span>
#include <string_view>

#include "camera_sensors.h"

namespace camera_host {

using ModuleInfo = camera_sensors::CameraSensor;

// Every module this host knows, by name.
std::span<const ModuleInfo> knownModules();

// The module named `name`. Throws tools::BadInput naming the known modules for a module this
// host does not know.
const ModuleInfo& requireModule(std::string_view name);

}  // namespace camera_host
