// Standard output of the libraries into a scratch file, read back piece by piece.
#include "print_capture.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace behaviour {

PrintCapture::PrintCapture() {
  // Flush first, so text printed before the capture reaches the real standard output and not the
  // scratch file.
  std::fflush(stdout);
  scratch_ = std::tmpfile();
  if (scratch_ == nullptr) {
    throw std::runtime_error(std::string("cannot create a scratch file: ") + std::strerror(errno));
  }
  savedStdout_ = dup(STDOUT_FILENO);
  // A throwing constructor runs no destructor, so the saved descriptor and the scratch file are
  // closed here.
  if (savedStdout_ < 0 || dup2(fileno(scratch_), STDOUT_FILENO) < 0) {
    const std::string reason = std::strerror(errno);
    if (savedStdout_ >= 0) close(savedStdout_);
    std::fclose(scratch_);
    throw std::runtime_error("cannot redirect standard output: " + reason);
  }
}

PrintCapture::~PrintCapture() {
  // Flush before restoring descriptor 1, so buffered text still lands in the scratch file.
  std::fflush(stdout);
  dup2(savedStdout_, STDOUT_FILENO);
  close(savedStdout_);
  std::fclose(scratch_);
}

std::string PrintCapture::take() {
  std::fflush(stdout);
  std::string text;
  char buffer[4096];
  // pread at taken_ leaves alone the offset that descriptor 1 shares with the scratch file, so
  // prints keep appending. With 120 bytes taken and 30 new, it reads 30 and taken_ becomes 150.
  for (ssize_t got; (got = pread(fileno(scratch_), buffer, sizeof buffer, taken_)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
    taken_ += got;
  }
  return text;
}

}  // namespace behaviour
