// Checking the directories named on the command line.
#include "directories.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "tool_common/checked_files.h"
#include "tool_common/exit_status.h"

namespace behaviour {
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
  return "not a directory (" + tools::fileTypeName(info.st_mode) + ")";
}

}  // namespace

std::string whyNotADirectory(const std::string& path) {
  int error = 0;
  return directoryProblem(path, error);
}

void requireDirectory(const std::string& path, const std::string& what) {
  const std::string reason = whyNotADirectory(path);
  if (!reason.empty()) throw tools::BadInput(what + " " + path + ": " + reason);
}

void requireDirectoryOrAbsent(const std::string& path, const std::string& what) {
  int error = 0;
  const std::string reason = directoryProblem(path, error);
  if (!reason.empty() && error != ENOENT) throw tools::BadInput(what + " " + path + ": " + reason);
}

}  // namespace behaviour
