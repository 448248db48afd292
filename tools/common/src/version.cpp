// The project version, handed in by the build.
#include "tool_common/version.h"

#ifndef CAMERA_PROJECT_VERSION
#error "CAMERA_PROJECT_VERSION: the project version, set by the build"
#endif

namespace tools {

std::string_view projectVersion() {
  return CAMERA_PROJECT_VERSION;
}

std::string versionLine(std::string_view tool) {
  return std::string(tool) + " " + std::string(projectVersion());
}

}  // namespace tools
