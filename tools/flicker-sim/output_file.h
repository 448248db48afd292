// Writing the tool's output files: only regular files (a FIFO or a device is refused rather than
// waited on), every write checked through flush and close.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace flicker {

// False, with the reason in *error, when the file cannot be written completely.
bool writeOutputFile(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace flicker
