// Reads back the sensor gain that a register list programs, with the module's gain encoding.
// This is the host's own knowledge of its sensors, independent of what the library reports.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exposure_run.h"
#include "module_catalog.h"
#include "sensor_records.h"

namespace camera_host {

// Analog x digital sensor gain of the first exposure, decoded with the module's gain encoding
// from the generated entries at the map's gain addresses; absent for a module without one, or
// when one of those registers is not among the entries.
std::optional<double> programmedSensorGain(const ModuleInfo& module,
                                           const ExposureRegisterInfo& info,
                                           const std::vector<ListEntry>& entries);

// What the decoded gain rests on where the plug-in reports no real gain of its analog code: the
// host's model of the code alone ("the linear code model, gain = code / 16"); absent where the
// plug-in reports the gain of the code it chose.
std::optional<std::string> unconfirmedGainModel(const ModuleInfo& module);

}  // namespace camera_host
