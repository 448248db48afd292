// Gain sweeps and the monotonicity check of the achieved gain.
#include "gain_sweep.h"

#include <cmath>

namespace camera_host {

double sweepGainCount(const SweepRange& range) {
  return std::floor((range.to - range.from) / range.step + 1e-6) + 1.0;
}

// By index, not by adding steps until the end is passed: a step that vanishes against the ends
// would never pass it.
std::vector<float> sweepGains(const SweepRange& range) {
  const auto count = static_cast<std::size_t>(sweepGainCount(range));
  std::vector<float> gains;
  gains.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    gains.push_back(static_cast<float>(range.from + double(i) * range.step));
  }
  return gains;
}

bool achievedFalls(std::optional<double> previous, double achieved) {
  return previous && achieved < *previous;
}

SweepOutcome runSweep(const SensorPlugin& plugin, const ModuleInfo& module, const RegisterMap& map,
                      const ExposureInput& input, const std::vector<float>& gains,
                      const SweepRowReady& rowReady) {
  SweepOutcome sweep{};
  std::optional<double> previous;
  for (const float gain : gains) {
    ExposureInput one = input;
    one.first.gain = gain;
    const ExposureOutcome outcome = runExposure(plugin, module, map, one);
    sweep.libraryLines += outcome.libraryOutput.size();
    const double achieved = outcome.total.achieved();
    // A row falls against the one before it only, so it is final as soon as it is known.
    sweep.rows.push_back({gain, outcome.result, outcome.total, relativeError(achieved, gain),
                          achievedFalls(previous, achieved),
                          outcome.fillRequestAfter.analogRegisterGain,
                          outcome.lowerCodeProgrammed.has_value()});
    previous = achieved;
    if (rowReady) rowReady(sweep.rows.back());
  }
  return sweep;
}

}  // namespace camera_host
