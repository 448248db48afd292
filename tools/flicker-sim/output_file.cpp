// Checked writes of output files.
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace flicker {

namespace {

// Sets *error to the path and the reason and returns false, so each failure path can end in one
// return statement.
bool fail(const std::string& path, const char* what, std::string* error) {
  *error = "cannot write " + path + ": " + what;
  return false;
}

// Loops because write may store fewer bytes than asked; EINTR retries the same call, while any
// other negative result or a zero count returns false.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
  return true;
}

}  // namespace

bool writeOutputFile(const std::string& path, std::string_view bytes, std::string* error) {
  struct stat existing {};
  // A path that already exists as anything but a regular file is refused before opening; a missing
  // path passes this test and open creates it.
  if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    return fail(path, "not a regular file", error);
  }
  // Non-blocking open: a FIFO put there meanwhile fails at once instead of waiting for a reader.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return fail(path, std::strerror(errno), error);
  struct stat info {};
  // Checks the opened descriptor as well, because the path can be replaced between the stat and
  // the open.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return fail(path, "not a regular file", error);
  }
  // Truncation comes only after both checks, so a refused file is never emptied; errno is saved
  // here because close may overwrite it.
  const bool written = ftruncate(fd, 0) == 0 && writeAll(fd, bytes);
  const int writeErrno = errno;
  if (close(fd) != 0 || !written)
    return fail(path, std::strerror(written ? errno : writeErrno), error);
  return true;
}

}  // namespace flicker
