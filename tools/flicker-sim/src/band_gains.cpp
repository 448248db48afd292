// Band mapping and the ideal gain table from the simulation's ground truth.
#include "band_gains.h"

namespace flicker {

BandGains bandGainsOf(const DeflickerGainTable& table) {
  BandGains gains;
  // Copies the library table's 128 entries in band order.
  for (size_t band = 0; band < gains.size(); ++band) gains[band] = table.gain[band];
  return gains;
}

std::vector<double> rowGainsFromBands(const BandGains& gains, int rows) {
  std::vector<double> rowGains(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    // Each row takes the gain of its band. With 256 rows, rows 0 and 1 both map to band 0
    // (0*128/256 and 1*128/256 both give 0).
    rowGains[static_cast<size_t>(row)] = gains[static_cast<size_t>(bandOfRow(row, rows))];
  }
  return rowGains;
}

BandGains idealBandGains(const std::vector<double>& rowModulation) {
  const int rows = static_cast<int>(rowModulation.size());
  std::array<double, kGainBands> sum{};
  std::array<int, kGainBands> count{};
  for (int row = 0; row < rows; ++row) {
    const auto band = static_cast<size_t>(bandOfRow(row, rows));
    sum[band] += rowModulation[static_cast<size_t>(row)];
    count[band] += 1;
  }
  BandGains gains;
  for (size_t band = 0; band < gains.size(); ++band) {
    // The gain is count over sum, the inverse of the band's mean modulation. Two rows at 0.8 and
    // 1.0 give 2/1.8 ≈ 1.111. When a frame has fewer than 128 rows, bands with no rows keep 1.
    gains[band] = count[band] == 0 ? 1.0f : static_cast<float>(count[band] / sum[band]);
  }
  return gains;
}

bool allOnes(const BandGains& gains) {
  for (float gain : gains) {
    // Exact comparison: a gain of 0.99999 counts as not one.
    if (gain != 1.0f) return false;
  }
  return true;
}

}  // namespace flicker
