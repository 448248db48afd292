// Case collection, the printed lines of each call, and the crash report.
#include "recorder.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "record_text.h"
#include "tool_common/shown_text.h"

namespace behaviour {
namespace {

// A printed line that starts with this text and ends in a number has that number replaced by
// kInstanceSizeToken when it matches the first size seen.
constexpr std::string_view kAllocationLine = "trying to allocate size ";

// The library and case under way, kept in a fixed buffer the crash handler may read.
char crashContext[512] = "no case";

// The text is cut to 511 bytes and always terminated, so the crash handler reads a bounded string
// from a fixed buffer.
void setCrashContext(const std::string& text) {
  const std::size_t length = std::min(text.size(), sizeof crashContext - 1);
  std::memcpy(crashContext, text.data(), length);
  crashContext[length] = '\0';
}

// Writes with write() straight to standard error and loops over partial writes. It gives up
// quietly on an error or a zero-byte write.
void writeAll(const char* text) {
  const std::size_t length = std::strlen(text);
  for (std::size_t written = 0; written < length;) {
    const ssize_t got = write(STDERR_FILENO, text + written, length - written);
    if (got <= 0) return;
    written += static_cast<std::size_t>(got);
  }
}

// Prints the signal name and the current crash context, then leaves with _exit(1), which runs no
// atexit handlers and no destructors.
extern "C" void reportCrash(int signalNumber) {
  writeAll("behaviour-check: error: the library crashed the process (");
  writeAll(strsignal(signalNumber));
  writeAll(") in ");
  writeAll(crashContext);
  writeAll("\n");
  _exit(1);
}

// Accepts an optional '-' followed by 1 to 18 digits. Eighteen digits stay below the int64 limit,
// so strtoll cannot overflow.
bool allDigits(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  if (text.empty() || text.size() > 18) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

Recorder::Recorder(tools::StdoutCapture& prints, const std::string& library)
    : prints_(prints), library_(library) {}

void Recorder::begin(const std::string& id) {
  // A repeated id throws before the crash context or any printed line is touched.
  if (!ids_.insert(id).second) throw std::logic_error("case recorded twice: " + id);
  setCrashContext(library_ + ", case " + id);
  // Anything printed between two cases belongs to the one before.
  const std::vector<std::string> late = prints_.remainingLines();
  if (cases_.empty()) return;
  for (const std::string& line : late) cases_.back().lines.push_back(normalisedPrint(line));
}

void Recorder::finish(const std::string& id, const std::string& text) {
  Case recorded{id, {}};
  std::size_t start = 0;
  // The text is split at '\n'. The first piece gets "id " in front and the rest get two spaces.
  // Because the loop runs while start <= size, text ending in '\n' adds a final blank "  " line,
  // and empty text still gives the line "id ".
  for (bool first = true; start <= text.size(); first = false) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    recorded.lines.push_back((first ? id + " " : "  ") + text.substr(start, end - start));
    start = end + 1;
  }
  // Lines printed during the call come after the call's own text in the case.
  for (const std::string& line : prints_.remainingLines()) {
    recorded.lines.push_back(normalisedPrint(line));
  }
  cases_.push_back(std::move(recorded));
}

std::string Recorder::normalisedPrint(const std::string& line) {
  std::string text = line;
  // When the line lacks the prefix, the view starts at the end of the text and is empty, so the
  // line is left as it is.
  const std::string_view number = std::string_view(text).substr(
      text.starts_with(kAllocationLine) ? kAllocationLine.size() : text.size());
  if (!number.empty() && allDigits(number)) {
    const int64_t size = std::strtoll(std::string(number).c_str(), nullptr, 10);
    // The first allocation size seen becomes the instance size for the whole recorder. For
    // example, after "...size 96" sets 96, a later "...size 96" reads as the token while "...size
    // 40" keeps its number.
    if (!instanceSize_) instanceSize_ = size;
    if (*instanceSize_ == size) text = std::string(kAllocationLine) + kInstanceSizeToken;
  }
  // "-nan" is rewritten before escaping, and each printed line is marked with "  > ".
  return "  > " + escapedLine(canonicalNaNText(text));
}

void noteLoading(const std::string& library, const std::string& path) {
  setCrashContext(library + ", while it was loaded from " + tools::shownPath(path));
}

void installCrashReport() {
  // The same handler is installed for all five signals, with an empty mask and no flags.
  for (const int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action = {};
    action.sa_handler = reportCrash;
    sigaction(signalNumber, &action, nullptr);
  }
}

// The name comes from compile-time macros, so it is the architecture the tool was built for.
const char* runningArchitecture() {
#if defined(__aarch64__)
  return "aarch64";
#elif defined(__x86_64__)
  return "x86_64";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv)
  return "riscv";
#else
  return "unknown";
#endif
}

}  // namespace behaviour
