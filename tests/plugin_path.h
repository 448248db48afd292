// The file a camera host loads for a plug-in of the list of sensors (camera_sensors.h), in the
// build's library folder.
#pragma once

#include <string>
#include <string_view>

namespace camera_sensors {

inline std::string pluginPath(std::string_view name) {
  return std::string(CAMERA_PLUGIN_DIR) + "/libsensor_" + std::string(name) + ".so";
}

}  // namespace camera_sensors
