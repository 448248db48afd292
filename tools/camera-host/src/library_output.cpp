// Redirecting standard output around library calls.
#include "library_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace camera_host {

LibraryOutputCapture::LibraryOutputCapture() {
  // Flushes first so that host output still in the buffer lands on the real standard output, not
  // in the capture.
  std::fflush(stdout);
  capture_ = std::tmpfile();
  if (!capture_) throw std::runtime_error(std::string("tmpfile: ") + std::strerror(errno));
  savedStdout_ = dup(STDOUT_FILENO);
  if (savedStdout_ < 0 || dup2(fileno(capture_), STDOUT_FILENO) < 0) {
    const std::string reason = std::strerror(errno);
    // Undoes a partial setup before throwing. restore() releases each resource only if it was
    // acquired, so this works after either failure.
    restore();
    throw std::runtime_error("cannot redirect standard output: " + reason);
  }
}

LibraryOutputCapture::~LibraryOutputCapture() {
  restore();
}

void LibraryOutputCapture::restore() {
  // Each branch resets its handle, so a second restore(), as finish() followed by the destructor
  // makes, does nothing.
  if (savedStdout_ >= 0) {
    std::fflush(stdout);
    dup2(savedStdout_, STDOUT_FILENO);
    close(savedStdout_);
    savedStdout_ = -1;
  }
  if (capture_) {
    std::fclose(capture_);
    capture_ = nullptr;
  }
}

std::vector<std::string> LibraryOutputCapture::finish() {
  std::fflush(stdout);
  std::vector<std::string> lines;
  std::rewind(capture_);
  std::string line;
  // Every newline ends a line, so empty lines are kept. A last line without a newline is added
  // after the loop.
  for (int c = std::fgetc(capture_); c != EOF; c = std::fgetc(capture_)) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (!line.empty()) lines.push_back(line);
  restore();
  return lines;
}

}  // namespace camera_host
