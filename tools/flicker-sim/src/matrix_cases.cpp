// The conditions of matrix mode.
#include "matrix_cases.h"

namespace flicker {

std::vector<MatrixCase> matrixCases(const Scenario& base, const MatrixAxes& axes) {
  std::vector<MatrixCase> cases;
  // The readout share is the innermost loop and the supply the outermost, so consecutive cases
  // differ first in readout share; each case starts as a whole copy of base.
  for (size_t s = 0; s < axes.supplies_hz.size(); ++s) {
    for (size_t r = 0; r < axes.frame_rates.size(); ++r) {
      for (size_t e = 0; e < axes.exposures.size(); ++e) {
        for (size_t o = 0; o < axes.readout_shares.size(); ++o) {
          MatrixCase matrixCase{base, s, r, e, o};
          Scenario& scenario = matrixCase.scenario;
          scenario.lamp.mains_hz = axes.supplies_hz[s];
          scenario.frame_rate = axes.frame_rates[r];
          scenario.exposure_us = axes.exposures[e].exposureUs(scenario.lamp.mains_hz);
          scenario.readout_share = axes.readout_shares[o];
          // Cleared so that the line time comes from this case's readout share rather than from a
          // value copied from base.
          scenario.line_time_us = 0.0;
          scenario.keep_snapshot = false;
          cases.push_back(matrixCase);
        }
      }
    }
  }
  return cases;
}

}  // namespace flicker
