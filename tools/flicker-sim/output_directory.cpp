// Creating the output directory.
#include "output_directory.h"

#include <filesystem>

#include "tool_common/exit_status.h"

namespace flicker {

void createOutputDirectory(const std::string& path) {
  std::error_code code;
  std::filesystem::create_directories(path, code);
  if (code) throw tools::Failure("cannot create --out " + path + ": " + code.message());
}

}  // namespace flicker
