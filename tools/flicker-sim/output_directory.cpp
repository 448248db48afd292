// Creating the output directory.
#include "output_directory.h"

#include <cerrno>
#include <filesystem>

#include "tool_common/exit_status.h"

namespace flicker {

namespace {

// Errors that say the path itself cannot name a directory.
bool cannotBeADirectory(const std::error_code& code) {
  switch (code.value()) {
    case ENOTDIR:
    case EEXIST:
    case ENAMETOOLONG:
    case ELOOP:
      return true;
    default:
      return false;
  }
}

}  // namespace

void createOutputDirectory(const std::string& path) {
  std::error_code code;
  std::filesystem::create_directories(path, code);
  if (!code) return;
  const std::string message = "cannot create --out " + path + ": " + code.message();
  if (cannotBeADirectory(code)) throw tools::BadInput(message);
  throw tools::Failure(message);
}

}  // namespace flicker
