// The library's standard-output lines. libdeflicker reports on standard output only (its
// allocation line, the plan and result of every detection, its failures), so the simulated
// pipeline moves its own standard output onto a pipe before it loads the library, reads the
// library's lines back, and writes its own report to the original standard output. The detection
// lines tell it which frequency the library chose; in matrix mode the lines are kept out of the
// table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace flicker {

// The plan line of a detection: "(df, dt_in_sec, require_frames, fft_N) = (...)".
struct DetectionPlan {
  double df_hz = 0.0;
  double dt_s = 0.0;
  int require_frames = 0;
  int fft_n = 0;
};

// The result line of a detection: "(N, df, idx_freq, freq, phase) = (...)".
struct DetectionResult {
  int fft_n = 0;
  double df_hz = 0.0;
  int bin = 0;
  double flicker_hz = 0.0;  // the reference frequency chosen: 100, 120 or 180
  double phase_rad = 0.0;
};

std::optional<DetectionPlan> parseDetectionPlan(const std::string& line);
std::optional<DetectionResult> parseDetectionResult(const std::string& line);

class StdoutCapture {
 public:
  // Moves standard output onto a pipe; report() writes to the original standard output.
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  bool active() const { return report_ != nullptr && read_fd_ >= 0; }
  FILE* report() const { return report_ != nullptr ? report_ : stderr; }

  // Complete lines the library has written so far (without their newlines).
  std::vector<std::string> takeLines();

 private:
  int read_fd_ = -1;
  int saved_fd_ = -1;
  FILE* report_ = nullptr;
  std::string pending_;
};

}  // namespace flicker
