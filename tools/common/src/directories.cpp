// Checking and creating the directories named on a command line.
#include "tool_common/directories.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tool_common/checked_files.h"
#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"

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

// Errors of making a file in a directory that are the user's to mend (the directory's
// permissions, a read-only file system) rather than the system's.
bool isUnwritableDirectory(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:  // a pseudo file system (/proc) that takes no new files
      return true;
    default:
      return false;
  }
}

// 0 when a file can be made in `directory`, else the error: an unnamed temporary file where the
// file system offers one, otherwise a named one, removed at once.
int fileCreationError(const std::string& directory) {
  const int unnamed = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    ::close(unnamed);
    return 0;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  std::string name = directory + "/.write-probe-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) return errno;
  ::close(named);
  ::unlink(name.c_str());
  return 0;
}

// The nearest ancestor of `path` (itself included) that exists.
std::filesystem::path nearestExisting(const std::filesystem::path& path) {
  std::filesystem::path candidate = std::filesystem::absolute(path);
  std::error_code code;
  while (!std::filesystem::exists(candidate, code) && candidate.has_relative_path()) {
    candidate = candidate.parent_path();
  }
  return candidate;
}

}  // namespace

std::string whyNotADirectory(const std::string& path) {
  int error = 0;
  return directoryProblem(path, error);
}

void requireDirectory(const std::string& path, const std::string& what) {
  const std::string reason = whyNotADirectory(path);
  if (!reason.empty()) throw BadInput(what + " " + shownPath(path) + ": " + reason);
}

void requireDirectoryOrAbsent(const std::string& path, const std::string& what) {
  int error = 0;
  const std::string reason = directoryProblem(path, error);
  if (!reason.empty() && error != ENOENT) {
    throw BadInput(what + " " + shownPath(path) + ": " + reason);
  }
}

void requireWritableDirectory(const std::string& path, const std::string& what) {
  const int error = fileCreationError(path);
  if (error == 0) return;
  const std::string message =
      withSystemError(what + " " + shownPath(path) + ": cannot write into it", error);
  if (isUnwritableDirectory(error)) throw BadInput(message);
  throw Failure(message);
}

void requireWritableDirectoryOrAbsent(const std::string& path, const std::string& what) {
  requireDirectoryOrAbsent(path, what);
  const std::filesystem::path existing = nearestExisting(path);
  if (existing == std::filesystem::absolute(path)) {
    requireWritableDirectory(path, what);
    return;
  }
  const std::string reason = whyNotADirectory(existing.string());
  if (!reason.empty()) {
    throw BadInput("cannot create " + what + " " + shownPath(path) + ": " +
                   shownPath(existing.string()) + " is " + reason);
  }
  const int error = fileCreationError(existing.string());
  if (error == 0) return;
  const std::string message =
      withSystemError("cannot create " + what + " " + shownPath(path) + ": cannot write into " +
                          shownPath(existing.string()),
                      error);
  if (isUnwritableDirectory(error)) throw BadInput(message);
  throw Failure(message);
}

void createDirectory(const std::string& path, const std::string& what) {
  std::error_code code;
  std::filesystem::create_directories(path, code);
  if (!code) return;
  const std::string message =
      "cannot create " + what + " " + shownPath(path) + ": " + code.message();
  if (cannotBeADirectory(code) || isUnwritableDirectory(code.value())) throw BadInput(message);
  throw Failure(message);
}

}  // namespace tools
