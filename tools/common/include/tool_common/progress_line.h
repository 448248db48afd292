// One line of progress on standard error for work that takes long: "flicker-sim: frame 120 of
// 400, about 14 s left", drawn over itself at most a few times a second and erased when the work
// ends. It is drawn only where a person watches: when standard error is a terminal (not "dumb")
// and the caller wants it; in pipes, files and CI it stays silent, as the common build and
// video tools do.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

// The line's text: "<tool>: <unit> <done> of <total>, about <time> left" ("... time left
// unknown" before the first item is done); the time from the pace so far.
std::string progressText(std::string_view tool, std::string_view unit, std::uint64_t done,
                         std::uint64_t total, std::chrono::duration<double> elapsed);

// "< 1 s", "14 s", "2 min 5 s", "1 h 3 min".
std::string durationText(std::chrono::duration<double> time);

class ProgressLine {
 public:
  // `wanted`: the caller's own condition (no machine-read report); the terminal is checked here.
  ProgressLine(std::string_view tool, std::string unit, std::uint64_t total, bool wanted);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` items of the total are done; redraws unless it drew less than a moment ago.
  void update(std::uint64_t done);
  // Another total (a run that ends later than it could).
  void setTotal(std::uint64_t total) { total_ = total; }
  // Erases the line, so that what the tool prints on the same terminal starts at its start; the
  // next update draws it again.
  void clear();

 private:
  std::string tool_;
  std::string unit_;
  std::uint64_t total_;
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace tools
