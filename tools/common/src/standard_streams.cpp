// Closed standard descriptors filled, and standard output made a recording stream.
#include "tool_common/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "tool_common/exit_status.h"
#include "tool_common/output_stream.h"

namespace tools {
namespace {

bool isClosed(int fd) {
  return fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

// Opens /dev/null onto `fd`, which is closed: open() takes the lowest free descriptor, and the
// ones below `fd` are open by now.
void fillWithNull(int fd) {
  const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened == fd) return;
  const int error = errno;
  if (opened >= 0) ::close(opened);
  throw Failure(withSystemError(
      "cannot open /dev/null in place of closed descriptor " + std::to_string(fd), error));
}

void useRecordingStandardOutput() {
  static bool installed = false;
  if (installed) return;
  std::fflush(stdout);
  std::FILE* stream = openRecordingStream(STDOUT_FILENO, false);
  if (stream == nullptr) return;  // the C library's stream stays; its checks still work
  stdout = stream;
  installed = true;
}

}  // namespace

ClosedStandardStreams secureStandardStreams() {
  ClosedStandardStreams closed;
  bool* const flags[] = {&closed.input, &closed.output, &closed.error};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    *flags[fd] = isClosed(fd);
    if (*flags[fd]) fillWithNull(fd);
  }
  useRecordingStandardOutput();
  return closed;
}

}  // namespace tools
