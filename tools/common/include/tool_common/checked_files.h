// Files named on a command line, read and written with every step checked.
//
// Reading: only a regular file (after following links) is read. The file is opened without
// blocking, so a FIFO or a device is refused at once instead of hanging, and its size is checked
// before a byte is read, so /dev/zero or a huge file costs nothing. Writing: the file is opened
// without blocking (a FIFO that nobody reads is refused at once), and every write, the flush and
// the close are checked, and what the file holds after them, so a full disk, /dev/full or a file
// that keeps less than it was given is a Failure, never a silent loss.
//
// `what` names the file's role in messages, e.g. "statistics file": the messages read
// "statistics file /dev/zero: not a regular file (a character device)". Faults of the file the
// user named (missing, not a regular file, too large, not readable) throw BadInput; failures of
// the system while reading or writing (an I/O error, no space left) throw Failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tool_common/exit_status.h"

namespace tools {

// "a directory", "a FIFO", "a character device", ... for the file type in `mode` (st_mode).
std::string fileTypeName(mode_t mode);

// A regular file open for reading, its size known before anything is read.
class InputFile {
 public:
  InputFile(const std::string& path, std::string what);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The size the file had when it was opened.
  std::uint64_t size() const { return size_; }
  // Throws BadInput unless size() is at most `limit`.
  void requireAtMost(std::uint64_t limit) const;
  // Throws BadInput unless size() is exactly `expected`; `unit` says what that size is
  // ("a statistics block is 720 bytes").
  void requireExactly(std::uint64_t expected, const std::string& unit) const;
  // Reads the file to its end, at most `limit` bytes (a file that grows past it is refused).
  std::string readAll(std::uint64_t limit);

  const std::string& path() const { return path_; }

 private:
  [[noreturn]] void refuse(const std::string& detail) const;

  std::string path_;
  std::string what_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// The whole of a regular file of at most `limit` bytes.
std::string readRegularFile(const std::string& path, const std::string& what, std::uint64_t limit);

// A file open for writing through a stdio stream; nothing counts as written until close()
// has succeeded. Created (mode 0666 less the umask) or truncated.
class OutputFile {
 public:
  OutputFile(const std::string& path, std::string what);
  // Closes without checking when close() was not reached (an error is already on its way).
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() const { return stream_; }
  // Writes `bytes`; throws Failure when the stream reports an error.
  void write(const std::string& bytes);
  // Flushes and closes; throws Failure naming the file when any write, the flush or the close
  // failed.
  void close();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string what_;
  std::FILE* stream_ = nullptr;
};

// Creates or truncates `path` and writes `bytes` into it, checked through the close.
void writeFile(const std::string& path, const std::string& what, const std::string& bytes);

// Flushes and closes `stream` (e.g. one made with fdopen); throws Failure "<name>: <reason>"
// when a write, the flush or the close failed, or when a regular file holds fewer bytes than were
// written up to the stream's position: a pseudo file (/proc/self/comm) takes every write and
// keeps a few bytes of them.
void closeChecked(std::FILE* stream, const std::string& name);

// Whether `path` names what standard output writes to (/dev/stdout, the terminal, the pipe or
// the file it was redirected to): a second output there would be mixed with the report. Output
// thrown away (/dev/null) shares nothing.
bool isStandardOutput(const std::string& path);

}  // namespace tools
