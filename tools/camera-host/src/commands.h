// The commands of camera-host, each returning the process exit status.
#pragma once

#include "command_line.h"

namespace camera_host {

int runCommand(const Options& options, const std::string& defaultPluginDir);

}  // namespace camera_host
