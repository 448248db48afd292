// Opening, reading and writing files with every step checked and nothing blocking.
#include "tool_common/checked_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tool_common/output_stream.h"
#include "tool_common/shown_text.h"

namespace tools {
namespace {

// Open errors that come from the name the user gave rather than from the system.
bool isUsersFault(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EACCES:
    case EPERM:
    case ENXIO:
    case ELOOP:
    case ENAMETOOLONG:
    case EROFS:
    case ETXTBSY:
      return true;
    default:
      return false;
  }
}

// Never returns: errors that isUsersFault lists become BadInput and all others become Failure, so
// the exception type tells a bad name from a system problem.
[[noreturn]] void throwOpenError(const std::string& prefix, int error) {
  std::string reason = withSystemError(prefix + ": cannot open", error);
  // With O_NONBLOCK, opening a FIFO for writing while no process has it open for reading fails at
  // once with ENXIO instead of waiting, hence the hint.
  if (error == ENXIO) reason += " (a FIFO that no process reads, or a device that is absent)";
  if (isUsersFault(error)) throw BadInput(reason);
  throw Failure(reason);
}

// Clears O_NONBLOCK once the open is done: later reads and writes may wait as usual.
void makeBlocking(int fd) {
  // If F_GETFL fails, the descriptor is left as it is and nothing is reported.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// A path that names the regular file standard output already writes to (/dev/stdout, or the file
// a shell redirected it to) is written through standard output's own open file, after what the
// tool printed so far: opening it anew would truncate that file and write over the report from
// an offset of its own. Returns -1 for any other path.
int sharedStandardOutput(const std::string& path) {
  struct stat target {};
  struct stat output {};
  // A path that does not exist yet, or a standard output that cannot be examined, yields -1, so
  // the caller opens the path itself.
  if (stat(path.c_str(), &target) != 0 || fstat(STDOUT_FILENO, &output) != 0) return -1;
  if (!S_ISREG(target.st_mode) || target.st_dev != output.st_dev ||
      target.st_ino != output.st_ino) {
    return -1;
  }
  // Pushes stdio's buffered output into the file first, so what was printed comes before anything
  // written through the duplicate.
  std::fflush(stdout);
  // The duplicate shares standard output's file offset, so writes continue after the existing
  // report. Descriptor 1 stays open. A -1 from fcntl sends the caller to open the path itself.
  return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
}

bool isNullDevice(const struct stat& info) {
  struct stat null {};
  // Device numbers are compared, so any character device node with /dev/null's number counts,
  // whatever its path.
  return S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && info.st_rdev == null.st_rdev;
}

}  // namespace

std::string fileTypeName(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "of an unknown type";
}

InputFile::InputFile(const std::string& path, std::string what)
    : path_(path), what_(std::move(what)) {
  // O_NONBLOCK keeps the open from hanging on a FIFO with no writer. O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) throwOpenError(what_ + " " + shownPath(path_), errno);
  struct stat info {};
  if (fstat(fd_, &info) != 0) throw Failure(withSystemError(what_ + " " + shownPath(path_), errno));
  // The type is checked on the opened descriptor rather than the path, so it is the type of what
  // will actually be read.
  if (!S_ISREG(info.st_mode)) refuse("not a regular file (" + fileTypeName(info.st_mode) + ")");
  makeBlocking(fd_);
  // This is the size when opened. requireAtMost and requireExactly test this figure, and readAll
  // checks again while reading in case the file changes.
  size_ = static_cast<std::uint64_t>(info.st_size);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void InputFile::refuse(const std::string& detail) const {
  throw BadInput(what_ + " " + shownPath(path_) + ": " + detail);
}

void InputFile::requireAtMost(std::uint64_t limit) const {
  if (size_ > limit) {
    refuse("holds " + std::to_string(size_) + " bytes; at most " + std::to_string(limit) +
           " are read");
  }
}

void InputFile::requireExactly(std::uint64_t expected, const std::string& unit) const {
  if (size_ != expected) refuse("holds " + std::to_string(size_) + " bytes; " + unit);
}

// Reads until end of file rather than size_ bytes, so a file that shrank returns fewer bytes and
// one that grew is caught by the limit check below.
std::string InputFile::readAll(std::uint64_t limit) {
  requireAtMost(limit);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got == 0) return bytes;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      throw Failure(withSystemError(what_ + " " + shownPath(path_) + ": cannot read", errno));
    }
    // Example: with limit 100 and 90 bytes held, a read of 20 makes 110, which exceeds 100, so the
    // file is refused before appending.
    if (bytes.size() + std::uint64_t(got) > limit) {
      refuse("grew past " + std::to_string(limit) + " bytes while it was read");
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string readRegularFile(const std::string& path, const std::string& what, std::uint64_t limit) {
  InputFile file(path, what);
  return file.readAll(limit);
}

OutputFile::OutputFile(const std::string& path, std::string what)
    : path_(path), what_(std::move(what)) {
  // Tried first, so a path naming standard output's own file is written after the report instead
  // of being truncated by O_TRUNC.
  int fd = sharedStandardOutput(path);
  if (fd < 0) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                0666);
    if (fd < 0) throwOpenError(what_ + " " + shownPath(path_), errno);
    makeBlocking(fd);
  }
  stream_ = openRecordingStream(fd, true);
  if (!stream_) {
    // errno is saved before close, which may change it. The descriptor is closed here because no
    // stream took it.
    const int error = errno;
    ::close(fd);
    throw Failure(withSystemError(what_ + " " + shownPath(path_), error));
  }
}

OutputFile::~OutputFile() {
  if (stream_) std::fclose(stream_);
}

void OutputFile::write(const std::string& bytes) {
  // Cleared so that a short fwrite with no recorded error reports what this write set, not an
  // older errno.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
    const int error = recordedWriteError(stream_);
    throw Failure(withSystemError(what_ + " " + shownPath(path_) + ": cannot write",
                                  error != 0 ? error : errno));
  }
}

void OutputFile::close() {
  std::FILE* stream = stream_;
  // Emptied before closeChecked, so the destructor does not fclose the stream a second time even
  // when closeChecked throws.
  stream_ = nullptr;
  closeChecked(stream, what_ + " " + shownPath(path_));
}

void writeFile(const std::string& path, const std::string& what, const std::string& bytes) {
  OutputFile file(path, what);
  file.write(bytes);
  // Closed explicitly so that flush and close errors throw here; the destructor would not report
  // them.
  file.close();
}

void closeChecked(std::FILE* stream, const std::string& name) {
  errno = 0;
  // ferror also catches an error left by an earlier write when this flush itself succeeds.
  const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
  const int recorded = recordedWriteError(stream);
  const int flushError = recorded != 0 ? recorded : errno;
  const std::string lost = flushed ? bytesNotKept(stream) : "";
  errno = 0;
  // fclose runs whatever the flush result, so the stream is released before any throw. Errors are
  // then reported in order: write, then close, then lost bytes.
  const bool closed = std::fclose(stream) == 0;
  if (!flushed) throw Failure(withSystemError(name + ": cannot write", flushError));
  if (!closed) throw Failure(withSystemError(name + ": cannot close", errno));
  if (!lost.empty()) throw Failure(name + ": " + lost);
}

bool isStandardOutput(const std::string& path) {
  struct stat target {};
  struct stat output {};
  if (stat(path.c_str(), &target) != 0 || fstat(STDOUT_FILENO, &output) != 0) return false;
  // Unlike sharedStandardOutput, this accepts any file type, except /dev/null: a standard output
  // sent there does not make /dev/null count as standard output.
  return target.st_dev == output.st_dev && target.st_ino == output.st_ino && !isNullDevice(target);
}

}  // namespace tools
