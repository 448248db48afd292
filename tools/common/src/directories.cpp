// Checking and creating the directories named on a command line.
#include "tool_common/directories.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tool_common/checked_files.h"
#include "tool_common/exit_status.h"

namespace tools {
namespace {

// whyNotADirectory, and the error of a path that cannot be looked at (0 for one that can).
std::string directoryProblem(const std::string& path, int& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = errno;
    return std::strerror(error);
  }
  error = 0;
  if (S_ISDIR(info.st_mode)) return "";
  return "not a directory (" + fileTypeName(info.st_mode) + ")";
}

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

std::string whyNotADirectory(const std::string& path) {
  int error = 0;
  return directoryProblem(path, error);
}

void requireDirectory(const std::string& path, const std::string& what) {
  const std::string reason = whyNotADirectory(path);
  if (!reason.empty()) throw BadInput(what + " " + path + ": " + reason);
}

void requireDirectoryOrAbsent(const std::string& path, const std::string& what) {
  int error = 0;
  const std::string reason = directoryProblem(path, error);
  if (!reason.empty() && error != ENOENT) throw BadInput(what + " " + path + ": " + reason);
}

void createDirectory(const std::string& path, const std::string& what) {
  std::error_code code;
  std::filesystem::create_directories(path, code);
  if (!code) return;
  const std::string message = "cannot create " + what + " " + path + ": " + code.message();
  if (cannotBeADirectory(code)) throw BadInput(message);
  throw Failure(message);
}

}  // namespace tools
