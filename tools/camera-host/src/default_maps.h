// The register maps that ship with the tool (tools/camera-host/maps/*.json), compiled in.
#pragma once

#include <optional>
#include <string_view>

namespace camera_host {

// JSON text of the shipped map of `module`, if there is one.
std::optional<std::string_view> defaultMapText(std::string_view module);

}  // namespace camera_host
