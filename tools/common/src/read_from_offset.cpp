// pread to the end of a file, retried when a signal interrupts it.
#include "read_from_offset.h"

#include <unistd.h>

#include <cerrno>

namespace tools::internal {

std::string readFromOffset(int fd, off_t offset) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
}

}  // namespace tools::internal
