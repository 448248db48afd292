// Gain sweeps and the monotonicity check of the achieved gain.
#include "gain_sweep.h"

namespace camera_host {

std::vector<float> sweepGains(const SweepRange& range) {
  std::vector<float> gains;
  const double last = range.to + range.step * 1e-6;
  for (std::size_t i = 0;; ++i) {
    const double gain = range.from + double(i) * range.step;
    if (gain > last) break;
    gains.push_back(static_cast<float>(gain));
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
