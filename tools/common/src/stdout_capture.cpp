// File descriptor 1 on a temporary file, read back by offset.
#include "tool_common/stdout_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "read_from_offset.h"
#include "tool_common/output_stream.h"

namespace tools {
namespace {

// consumed grows by the bytes taken, so the next call reads from just after the last complete
// line. With keepPartial false, a last line without its newline stays unread.
std::vector<std::string> splitLines(const std::string& text, bool keepPartial, long& consumed) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // For example, "a\nb" gives "a" and adds 2 to consumed. With keepPartial it also gives "b" and
  // adds 3.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (keepPartial && start < text.size()) {
    lines.push_back(text.substr(start));
    start = text.size();
  }
  consumed += static_cast<long>(start);
  return lines;
}

}  // namespace

StdoutCapture::StdoutCapture() {
  // With descriptor 1 closed, the temporary file would become descriptor 1 and be taken for the
  // standard output to restore: the tool's report would be written into it and thrown away.
  if (fcntl(STDOUT_FILENO, F_GETFD) < 0) {
    throw Failure(withSystemError("cannot capture standard output: it is closed", errno));
  }
  // Flushed before the switch so earlier buffered output goes to the real standard output, not
  // into the file.
  std::fflush(stdout);
  file_ = std::tmpfile();
  if (!file_) throw Failure(withSystemError("cannot capture standard output: tmpfile", errno));
  // The saved copy is placed above descriptor 2 so it cannot take a standard descriptor's number.
  // It is close-on-exec, so child processes do not inherit it.
  savedStdout_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (savedStdout_ < 0 || dup2(fileno(file_), STDOUT_FILENO) < 0) {
    // On failure, everything opened so far is released before throwing.
    const int error = errno;
    if (savedStdout_ >= 0) close(savedStdout_);
    std::fclose(file_);
    throw Failure(withSystemError("cannot capture standard output", error));
  }
}

StdoutCapture::~StdoutCapture() {
  // Flushed first so pending captured writes still land in the temporary file before descriptor 1
  // is put back.
  std::fflush(stdout);
  dup2(savedStdout_, STDOUT_FILENO);
  close(savedStdout_);
  if (original_) std::fclose(original_);
  std::fclose(file_);
}

std::string StdoutCapture::readFrom(long offset) const {
  // Flushing stdout first makes everything written so far visible to pread.
  std::fflush(stdout);
  return internal::readFromOffset(fileno(file_), offset);
}

std::string StdoutCapture::text() const {
  return readFrom(0);
}

std::vector<std::string> StdoutCapture::newLines() {
  return splitLines(readFrom(consumed_), false, consumed_);
}

std::vector<std::string> StdoutCapture::remainingLines() {
  return splitLines(readFrom(consumed_), true, consumed_);
}

std::FILE* StdoutCapture::original() {
  if (original_) return original_;
  // A separate duplicate that the stream owns, so closing that stream leaves savedStdout_ for the
  // destructor's restore.
  const int fd = fcntl(savedStdout_, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (fd >= 0) original_ = openRecordingStream(fd, true);
  if (!original_) {
    const int error = errno;
    if (fd >= 0) close(fd);
    throw Failure(withSystemError("cannot open the original standard output", error));
  }
  return original_;
}

std::FILE* StdoutCapture::releaseOriginal() {
  std::FILE* stream = original();
  // Ownership passes to the caller; the destructor no longer closes this stream.
  original_ = nullptr;
  return stream;
}

}  // namespace tools
