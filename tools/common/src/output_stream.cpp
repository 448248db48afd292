// Recording streams: fopencookie streams whose write function keeps the first error and counts
// the bytes written.
#include "tool_common/output_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>

namespace tools {
namespace {

// The cookie behind one recording stream. It holds the descriptor written to and whether closing
// the stream also closes it. It holds the stream itself, which is the registry key. It keeps the
// first write error (0 until one happens) and the running count of bytes the descriptor accepted.
struct StreamState {
  int fd;
  bool ownsFd;
  std::FILE* stream = nullptr;
  std::atomic<int> firstError{0};
  std::atomic<std::uint64_t> bytesWritten{0};
};

// The state of every recording stream that is open, for recordedWriteError. Never destroyed:
// standard output stays open to the end of the process, after static destructors have run.
std::mutex registryMutex;
// Allocated once and never freed, so lookups still work after static destructors have run; every
// access goes through registryMutex.
std::map<std::FILE*, StreamState*>& registry() {
  static auto* const streams = new std::map<std::FILE*, StreamState*>;
  return *streams;
}

// The caller holds registryMutex. Returns null for a stream that openRecordingStream did not make
// or that is already closed.
StreamState* registered(std::FILE* stream) {
  const auto found = registry().find(stream);
  return found == registry().end() ? nullptr : found->second;
}

// Writes everything or fails: the stream is in error after any failed write anyway.
ssize_t writeAll(void* cookie, const char* bytes, std::size_t size) {
  auto* state = static_cast<StreamState*>(cookie);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = ::write(state->fd, bytes + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      int none = 0;
      // Only the first error is kept, since the exchange succeeds only while firstError is still
      // 0. A write that returns 0 bytes sets no errno, so it is recorded as EIO.
      state->firstError.compare_exchange_strong(none, written < 0 ? errno : EIO);
      return -1;
    }
    done += static_cast<std::size_t>(written);
    // Counted after each successful write, so even after a later failure bytesWritten says how
    // much reached the descriptor; bytesNotKept compares it with the file's size.
    state->bytesWritten += static_cast<std::uint64_t>(written);
  }
  return static_cast<ssize_t>(done);
}

int closeStream(void* cookie) {
  auto* state = static_cast<StreamState*>(cookie);
  {
    const std::lock_guard<std::mutex> lock(registryMutex);
    // Removed from the registry before the state is freed, so recordedWriteError and bytesNotKept
    // never reach a freed pointer.
    registry().erase(state->stream);
  }
  // A borrowed descriptor, such as standard output, stays open; only a descriptor the stream owns
  // is closed.
  const int status = state->ownsFd ? ::close(state->fd) : 0;
  delete state;
  return status;
}

}  // namespace

std::FILE* openRecordingStream(int fd, bool ownsFd) {
  auto* state = new StreamState{fd, ownsFd};
  // No read or seek function is given, so the stream only writes.
  const cookie_io_functions_t functions{nullptr, writeAll, nullptr, closeStream};
  std::FILE* stream = fopencookie(state, "w", functions);
  if (stream == nullptr) {
    delete state;
    return nullptr;
  }
  // Line-buffered on a terminal so each line shows at once, fully buffered otherwise.
  setvbuf(stream, nullptr, isatty(fd) ? _IOLBF : _IOFBF, BUFSIZ);
  // Set before registering, so closeStream can erase the entry by this key.
  state->stream = stream;
  const std::lock_guard<std::mutex> lock(registryMutex);
  registry()[stream] = state;
  return stream;
}

int recordedWriteError(std::FILE* stream) {
  const std::lock_guard<std::mutex> lock(registryMutex);
  const StreamState* state = registered(stream);
  // Gives 0 both when no error happened and when the stream is not a recording stream.
  return state ? state->firstError.load() : 0;
}

void clearWriteError(std::FILE* stream) {
  // Clears the stdio error flag and the recorded error together, so later checks of either start
  // fresh.
  std::clearerr(stream);
  const std::lock_guard<std::mutex> lock(registryMutex);
  if (StreamState* state = registered(stream)) state->firstError = 0;
}

std::string bytesNotKept(std::FILE* stream) {
  int fd = -1;
  std::uint64_t written = 0;
  {
    const std::lock_guard<std::mutex> lock(registryMutex);
    const StreamState* state = registered(stream);
    if (!state) return "";
    fd = state->fd;
    written = state->bytesWritten.load();
  }
  struct stat info {};
  // For example, 4096 bytes written to a file that stats at 0 bytes gives "holds 0 bytes after
  // 4096 were written". A failed stat, a file that is not regular, or a size of at least the count
  // gives empty.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) >= written) {
    return "";
  }
  return "holds " + std::to_string(info.st_size) + " bytes after " + std::to_string(written) +
         " were written (a file that does not keep what is written to it, such as one of /proc)";
}

}  // namespace tools
