// A sweep over requested gains: per gain, the split the library makes and the relative error of
// the achieved total gain, with every place where the achieved gain falls although the request
// grows.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "exposure_run.h"

namespace camera_host {

struct SweepRange {
  double from;
  double to;
  double step;
};

// How many gains the range holds: from, from + step, ... up to and including `to` (within a
// millionth of a step), counted before any is made. Infinite for a step that vanishes against
// the distance between the ends.
double sweepGainCount(const SweepRange& range);

// The gains of the range, sweepGainCount() of them, each rounded to single precision as a host
// requests it. The caller bounds the count first.
std::vector<float> sweepGains(const SweepRange& range);

struct SweepRow {
  float requested;
  ExposureResult result;
  TotalGain total;
  double relativeError;  // of the achieved gain
  bool nonMonotonic;     // achieved gain below the previous row's
  // The analog code FillExposureSettings programmed (written back into the request).
  uint32_t programmedAnalogCode;
  // It is one below the code CalculateExposure chose (ExposureOutcome::lowerCodeProgrammed).
  bool codeOneBelow;
};

struct SweepOutcome {
  std::vector<SweepRow> rows;
  std::size_t libraryLines;  // lines the library printed during the sweep, not shown
};

// Called with each row as soon as it is known, so that a report can show it before the next
// call into the plug-in.
using SweepRowReady = std::function<void(const SweepRow&)>;

// Runs one exposure per gain with `input`'s other settings. Throws like runExposure.
SweepOutcome runSweep(const SensorPlugin& plugin, const ModuleInfo& module, const RegisterMap& map,
                      const ExposureInput& input, const std::vector<float>& gains,
                      const SweepRowReady& rowReady = {});

// Whether an achieved gain falls below the one of the row before it; a first row, without one
// before it, never falls.
bool achievedFalls(std::optional<double> previous, double achieved);

}  // namespace camera_host
