// The verdict on a run's detections.
#include "detection_verdict.h"

#include <cmath>

namespace flicker {

namespace {

// Labels are whole hertz (100, 120, 180); this only absorbs the printed decimals.
constexpr double kLabelTolerance = 0.5;

}  // namespace

const char* detectionName(Detection detection) {
  switch (detection) {
    case Detection::Locked:
      return "locked";
    case Detection::Wrong:
      return "wrong";
    case Detection::None:
      return "none";
    case Detection::NoFlicker:
      return "no-flicker";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

double peakHz(const DeflickerTraceResult& result) {
  // For example, bin 12 at a 10 Hz spacing gives 120 Hz.
  return result.bin * result.df_hz;
}

bool published(const DeflickerTraceResult& result) {
  return std::isfinite(result.phase_rad);
}

bool locked(const DeflickerTraceResult& result, double trueBandingHz) {
  // Both conditions must hold. The peak must lie within one bin spacing (inclusive), and the label
  // must be within 0.5 Hz. For a true 100 Hz at a 6.25 Hz spacing, bin 17 (106.25 Hz) with label
  // 100 is locked, but bin 18 (112.5 Hz) is not.
  return std::fabs(peakHz(result) - trueBandingHz) <= result.df_hz &&
         std::fabs(result.flicker_hz - trueBandingHz) < kLabelTolerance;
}

Detection judgeDetections(const std::vector<DeflickerTraceResult>& results, double trueBandingHz,
                          bool flickerReachesSensor) {
  // NoFlicker overrides everything. Unpublished results are skipped, the first published result
  // that is not locked returns Wrong at once, and Locked needs at least one published result.
  if (!flickerReachesSensor) return Detection::NoFlicker;
  Detection verdict = Detection::None;
  for (const DeflickerTraceResult& result : results) {
    if (!published(result)) continue;
    if (!locked(result, trueBandingHz)) return Detection::Wrong;
    verdict = Detection::Locked;
  }
  return verdict;
}

}  // namespace flicker
