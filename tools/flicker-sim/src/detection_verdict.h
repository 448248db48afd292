// How a run's detection is judged. The library snaps the strongest spectral bin to 100, 120 or
// 180 Hz, and any low peak (a frame-rate line, the scene) snaps to 100 Hz; so the label alone
// says nothing about whether the flicker was found. A detection is locked only when the peak
// itself, the bin frequency of the library's trace line, lies within one bin spacing of the true
// banding frequency and the label is the true one.
#pragma once

#include <string_view>
#include <vector>

#include "deflicker_pipeline.h"

namespace flicker {

enum class Detection {
  Locked,     // every published result came from a peak at the true banding frequency
  Wrong,      // a result was published from another peak, or with another label
  None,       // no result was published
  NoFlicker,  // no banding reaches the sensor: only the harm done is judged
};

const char* detectionName(Detection detection);

// The bin frequency of the peak: bin index times bin spacing.
double peakHz(const DeflickerTraceResult& result);

// A trace line with a phase that is not finite published nothing (the library keeps its
// previous result then).
bool published(const DeflickerTraceResult& result);

bool locked(const DeflickerTraceResult& result, double true_banding_hz);

Detection judgeDetections(const std::vector<DeflickerTraceResult>& results, double true_banding_hz,
                          bool flicker_reaches_sensor);

}  // namespace flicker
