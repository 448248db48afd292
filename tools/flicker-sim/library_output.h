// The library's standard-output lines. libdeflicker reports on standard output only (its
// allocation line, the plan and result of every detection, its failures); the simulated pipeline
// captures its standard output with the tools' capture before it loads the library, writes its
// own report to the original standard output, and reads the library's lines back after every
// frame. The detection lines tell it which spectral peak the library chose.
#pragma once

#include <optional>
#include <string>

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

}  // namespace flicker
