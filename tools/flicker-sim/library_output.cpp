// Parsing of the library's standard-output lines.
#include "library_output.h"

#include <cstdio>

namespace flicker {

std::optional<DetectionPlan> parseDetectionPlan(const std::string& line) {
  DetectionPlan plan;
  // The leading space skips any whitespace before the text, which must then match literally; any
  // other line converts fewer than four numbers and yields nullopt.
  if (std::sscanf(line.c_str(), " (df, dt_in_sec, require_frames, fft_N) = (%lf, %lf, %d, %d)",
                  &plan.df_hz, &plan.dt_s, &plan.require_frames, &plan.fft_n) != 4) {
    return std::nullopt;
  }
  return plan;
}

std::optional<DetectionResult> parseDetectionResult(const std::string& line) {
  DetectionResult result;
  // Same scheme with five numbers; a line that matches only in part is rejected.
  if (std::sscanf(line.c_str(), " (N, df, idx_freq, freq, phase) = (%d, %lf, %d, %lf, %lf)",
                  &result.fft_n, &result.df_hz, &result.bin, &result.flicker_hz,
                  &result.phase_rad) != 5) {
    return std::nullopt;
  }
  return result;
}

}  // namespace flicker
