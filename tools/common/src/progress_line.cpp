// The progress line on a terminal.
#include "tool_common/progress_line.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tools {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
// Back to the line's start, and erase to its end.
constexpr const char* kEraseLine = "\r\033[K";

// Progress is drawn only when standard error is a terminal whose TERM is not "dumb"; an unset TERM
// still counts as a usable terminal.
bool watchedTerminal() {
  const char* terminal = std::getenv("TERM");
  return isatty(STDERR_FILENO) && !(terminal && std::strcmp(terminal, "dumb") == 0);
}

void writeToStandardError(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string durationText(std::chrono::duration<double> time) {
  const double seconds = time.count();
  // Written as !(seconds >= 1.0) so that NaN also gives "< 1 s".
  if (!(seconds >= 1.0)) return "< 1 s";
  // Rounded before splitting, so 59.6 s becomes 60 and is shown as "1 min 0 s". 3725 s gives "1 h
  // 2 min", with the seconds dropped.
  const auto whole = static_cast<long long>(std::llround(seconds));
  if (whole < 60) return std::to_string(whole) + " s";
  if (whole < 3600) {
    return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
  }
  return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

std::string progressText(std::string_view tool, std::string_view unit, std::uint64_t done,
                         std::uint64_t total, std::chrono::duration<double> elapsed) {
  std::string text = std::string(tool) + ": " + std::string(unit) + " " + std::to_string(done) +
                     " of " + std::to_string(total);
  // No rate can be worked out before the first unit is done.
  if (done == 0) return text + ", time left unknown";
  // When done exceeds total, the time left counts as nothing instead of wrapping around.
  const std::uint64_t left = total > done ? total - done : 0;
  // A linear estimate: 10 of 40 done in 30 s is 3 s per unit, times 30 left, which gives "about 1
  // min 30 s left".
  return text + ", about " +
         durationText(elapsed / static_cast<double>(done) * static_cast<double>(left)) + " left";
}

ProgressLine::ProgressLine(std::string_view tool, std::string unit, std::uint64_t total,
                           bool wanted)
    : tool_(tool), unit_(std::move(unit)), total_(total), shown_(wanted && watchedTerminal()) {}

ProgressLine::~ProgressLine() {
  // Erases a drawn line so that later messages start on a clean line.
  clear();
}

void ProgressLine::update(std::uint64_t done) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // Redraws at most once every 250 ms; the first draw always happens because drawn_ starts false.
  if (drawn_ && now - lastDrawn_ < kRedrawInterval) return;
  // The erase prefix returns to column 0 and clears the old line, which may be longer than the new
  // one.
  writeToStandardError(kEraseLine + progressText(tool_, unit_, done, total_, now - start_));
  drawn_ = true;
  lastDrawn_ = now;
}

void ProgressLine::clear() {
  if (!drawn_) return;
  writeToStandardError(kEraseLine);
  drawn_ = false;
}

}  // namespace tools
