// The watchdog of calls into loaded libraries.
#include "tool_common/library_call.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "tool_common/command_line.h"
#include "tool_common/shown_text.h"

namespace tools {
namespace {

constexpr auto kWatchInterval = std::chrono::milliseconds(100);

// The call under way and the deadline. Made once and never destroyed: the watchdog thread reads
// it until the process ends, static destructors included.
struct Watch {
  std::mutex mutex;
  std::string tool = program_invocation_short_name;
  std::chrono::milliseconds deadline = kDefaultCallDeadline;
  const std::string* library = nullptr;  // null: no call under way
  const char* entry = nullptr;
  std::chrono::steady_clock::time_point started;
  bool watching = false;  // the watchdog thread runs
};

Watch& watch() {
  static Watch* const the = new Watch;
  return *the;
}

void writeAll(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Called with the mutex held, so the call's names stay alive; formats into a buffer of its own,
// since the thread inside the library may hold the allocator's lock.
[[noreturn]] void giveUp(const Watch& w) {
  char line[8192];
  const double seconds = std::chrono::duration<double>(w.deadline).count();
  const int length = std::snprintf(
      line, sizeof line,
      "%s: error: %s: %s did not return within %g s (--call-timeout sets the deadline)\n",
      w.tool.c_str(), w.library->c_str(), w.entry, seconds);
  writeAll(line, length < 0 ? 0 : std::min(sizeof line - 1, static_cast<std::size_t>(length)));
  _exit(1);
}

void keepTime() {
  Watch& w = watch();
  for (;;) {
    std::this_thread::sleep_for(kWatchInterval);
    const std::lock_guard<std::mutex> lock(w.mutex);
    if (w.library && std::chrono::steady_clock::now() - w.started >= w.deadline) giveUp(w);
  }
}

}  // namespace

void setCallDeadline(std::string_view tool, std::chrono::milliseconds deadline) {
  Watch& w = watch();
  const std::lock_guard<std::mutex> lock(w.mutex);
  w.tool = tool;
  w.deadline = deadline;
}

std::chrono::seconds parseCallTimeout(std::string_view text) {
  return std::chrono::seconds(
      parseWholeNumberWithin(text, "--call-timeout", 1, kLongestCallDeadlineSeconds, "seconds"));
}

LibraryCall::LibraryCall(const std::string& library, const char* entry) {
  Watch& w = watch();
  const std::lock_guard<std::mutex> lock(w.mutex);
  outerLibrary_ = w.library;
  outerEntry_ = w.entry;
  outerStart_ = w.started;
  w.library = &library;
  w.entry = entry;
  w.started = std::chrono::steady_clock::now();
  if (!w.watching) {
    std::thread(keepTime).detach();
    w.watching = true;
  }
}

LibraryCall::~LibraryCall() {
  Watch& w = watch();
  const std::lock_guard<std::mutex> lock(w.mutex);
  w.library = outerLibrary_;
  w.entry = outerEntry_;
  w.started = outerStart_;
}

}  // namespace tools
