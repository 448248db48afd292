// The axes of matrix mode: supply frequency x frame rate x exposure x readout share. An exposure
// may be given in flicker periods of each supply, where no banding reaches the sensor: there a
// gain table can only do harm, so the default matrix includes one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace flicker {

// The shortest exposure a run takes, in microseconds: a frame's statistics carry its exposure in
// whole microseconds (DeflickerFrameStats), and below one the light model's fit to the light a
// row collects has nothing to fit (the gain offset turns negative and the figures NaN), as no
// sensor's exposure does.
inline constexpr double kLeastExposureUs = 1.0;

struct ExposureEntry {
  double us = 0.0;          // used when flicker_periods is 0
  int flicker_periods = 0;  // that many flicker periods of each supply frequency

  double exposureUs(double supply_hz) const;
  std::string label() const;  // "1000 us", "1 flicker period"
};

// The axes; their defaults are the options' (--matrix-mains, --matrix-fps, ...).
struct MatrixAxes {
  std::vector<double> supplies_hz;
  std::vector<double> frame_rates;
  std::vector<ExposureEntry> exposures;
  std::vector<double> readout_shares;
};

// One entry of --matrix-exposures-us: microseconds (at least kLeastExposureUs), "period" (one
// flicker period) or "Nperiod".
bool parseExposureEntry(std::string_view text, ExposureEntry* entry);

}  // namespace flicker
