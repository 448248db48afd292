// The 128-entry gain tables and how the pipeline applies them: entry b is the gain of band b, the
// rows r with r * 128 / rows == b (128 equal bands of the frame's rows in readout order, the
// mapping of deflicker_pipeline).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "deflicker_pipeline.h"

namespace flicker {

inline constexpr int kGainBands = 128;

using BandGains = std::array<float, kGainBands>;

inline int bandOfRow(int row, int rows) {
  return static_cast<int>(
      deflicker_band_of_row(static_cast<uint32_t>(row), static_cast<uint32_t>(rows)));
}

// The 128 gains of a library table.
BandGains bandGainsOf(const DeflickerGainTable& table);

// The gain every row receives from a table.
std::vector<double> rowGainsFromBands(const BandGains& gains, int rows);

// The best any 128-entry table can do: each band divided by its true flicker modulation (the
// mean modulation of its rows). A band without rows keeps 1.
BandGains idealBandGains(const std::vector<double>& rowModulation);

bool allOnes(const BandGains& gains);

}  // namespace flicker
