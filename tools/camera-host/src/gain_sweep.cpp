// Gain sweeps and the monotonicity check of the achieved gain.
#include "gain_sweep.h"

#include <algorithm>
#include <cmath>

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

std::vector<bool> fallsBelowPrevious(std::span<const double> achieved) {
  std::vector<bool> falls(achieved.size(), false);
  for (std::size_t i = 1; i < achieved.size(); ++i) falls[i] = achieved[i] < achieved[i - 1];
  return falls;
}

SweepOutcome runSweep(const SensorPlugin& plugin, const ModuleInfo& module, const RegisterMap& map,
                      const ExposureInput& input, const std::vector<float>& gains,
                      const SweepRowReady& rowReady) {
  SweepOutcome sweep{};
  std::vector<double> achieved;
  for (const float gain : gains) {
    ExposureInput one = input;
    one.first.gain = gain;
    const ExposureOutcome outcome = runExposure(plugin, module, map, one);
    sweep.libraryLines += outcome.libraryOutput.size();
    const double total = outcome.total.achieved();
    achieved.push_back(total);
    // A row falls against the one before it only, so it is final as soon as it is known.
    const std::span<const double> lastTwo =
        std::span<const double>(achieved).last(std::min<std::size_t>(achieved.size(), 2));
    const bool falls = fallsBelowPrevious(lastTwo).back();
    sweep.rows.push_back({gain, outcome.result, outcome.total, relativeError(total, gain), falls});
    if (rowReady) rowReady(sweep.rows.back());
  }
  return sweep;
}

}  // namespace camera_host
