// The version of the project that every tool reports for --version.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// The project's version, e.g. "1.0.0", as the build set it.
std::string_view projectVersion();

// The line --version prints: "<tool> <version>".
std::string versionLine(std::string_view tool);

}  // namespace tools
