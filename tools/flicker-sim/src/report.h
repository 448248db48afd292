// The figures of a run: averages over the frames measured after the first result, the verdict on
// the detection, the printed summary and the per-frame CSV. Every change of banding is "with the
// gains minus before", in dB: negative means less banding.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "detection_verdict.h"
#include "simulation.h"

namespace flicker {

struct Summary {
  int measured_frames = 0;  // frames after the first result, at most the scenario's measured_frames
  double before_db = 0.0;   // banding: mean relative amplitude over those frames, in dB
  double library_db = 0.0;
  double ideal_db = 0.0;
  double change_db = 0.0;            // library_db - before_db
  double ideal_change_db = 0.0;      // ideal_db - before_db: the best any 128-band table does
  double phase_error_deg = 0.0;      // circular mean over those frames
  double abs_phase_error_deg = 0.0;  // mean magnitude: windows of opposite error do not cancel
  double true_banding_hz = 0.0;      // twice the supply frequency
  double sensor_banding_db = 0.0;    // the banding that reaches the sensor, without noise
  std::optional<DeflickerTraceResult> first_detection;  // the first published result
  int detections = 0;                                   // published results
  int detections_locked = 0;
  Detection detection = Detection::None;
  uint32_t guard = DEFLICKER_GUARD_OFF;  // the stream's guard after the last measured frame
  int frames_guarded = 0;                // measured frames whose table the guard held back
  // The library's table applied as it is, beside the stream's (the run's raw result); without
  // one the stream itself applies the library's table as it is.
  bool has_raw = false;
  double raw_library_db = 0.0;
  double raw_change_db = 0.0;
  Detection raw_detection = Detection::None;
};

Summary summarize(const Scenario& scenario, const RunResult& result);

// The summary's raw figures in place of the stream's (the same summary without raw figures).
Summary rawSummary(const Summary& summary);

// What the library's gains did to the banding of a condition.
enum class Outcome {
  Helped,    // change below -1 dB
  Harmed,    // change above +1 dB
  Neutral,   // in between; also a gain where no banding reaches the sensor
  NoResult,  // no frame received a table from a result
};

inline constexpr double kOutcomeThresholdDb = 1.0;

Outcome outcomeOf(const Summary& summary);
const char* outcomeName(Outcome outcome);

void printSummary(FILE* out, const RunResult& result, const Summary& summary);

// One line per frame: frame, timestamp_us, table, before_db, library_db, ideal_db, change_db,
// phase_error_deg.
std::string frameCsv(const RunResult& result);

}  // namespace flicker
