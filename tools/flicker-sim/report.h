// The figures of a run: averages over the frames after the first result, the printed summary and
// the per-frame CSV.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "simulation.h"

namespace flicker {

struct Summary {
  int measured_frames = 0;  // frames after the first result
  double before_db = 0.0;   // banding: mean relative amplitude over those frames, in dB
  double library_db = 0.0;
  double ideal_db = 0.0;
  double phase_error_deg = 0.0;       // circular mean over those frames
  double abs_phase_error_deg = 0.0;   // mean magnitude: windows of opposite error do not cancel
  std::optional<double> detected_hz;  // the library's first detection (100, 120 or 180)
  std::optional<double> peak_hz;      // the spectral bin it came from: bin index * df
  int detections = 0;
  int detections_agreeing = 0;  // detections of the true flicker frequency
};

Summary summarize(const RunResult& result, double true_flicker_hz);

void printSummary(FILE* out, const RunResult& result, const Summary& summary,
                  double true_flicker_hz);

// One line per frame: frame, timestamp_us, table, before_db, library_db, ideal_db,
// phase_error_deg. Returns false when the file cannot be written.
bool writeFrameCsv(const std::string& path, const RunResult& result);

}  // namespace flicker
