// Row exposure windows of the rolling shutter and the light each row integrates.
#include "rolling_shutter.h"

namespace flicker {

// Example: 1080 rows at a line time of 10 µs give 10.8 ms.
double readoutDuration(const SensorTiming& timing) {
  return static_cast<double>(timing.rows) * timing.line_time_s;
}

double frameReadoutStart(const SensorTiming& timing, uint32_t frame) {
  return timing.first_readout_s + static_cast<double>(frame) * timing.frame_period_s;
}

// Each row's window ends at its readout, so the row integrates over [readout - exposure, readout].
// Dividing by mean × exposure makes a steady lamp give exactly 1.0.
std::vector<double> rowModulation(const SensorTiming& timing, const Lamp& lamp, uint32_t frame) {
  const double start = frameReadoutStart(timing, frame);
  const double steadyLight = deflicker_lamp_mean(&lamp) * timing.exposure_s;
  std::vector<double> modulation(static_cast<size_t>(timing.rows));
  for (int row = 0; row < timing.rows; ++row) {
    const double readout = start + static_cast<double>(row) * timing.line_time_s;
    modulation[static_cast<size_t>(row)] =
        deflicker_lamp_integral(&lamp, readout - timing.exposure_s, readout) / steadyLight;
  }
  return modulation;
}

// Times are relative to row 0's readout, so row 0's midpoint is -exposure/2, before that readout.
std::vector<double> rowMidExposureTimes(const SensorTiming& timing) {
  std::vector<double> times(static_cast<size_t>(timing.rows));
  for (int row = 0; row < timing.rows; ++row) {
    times[static_cast<size_t>(row)] =
        static_cast<double>(row) * timing.line_time_s - 0.5 * timing.exposure_s;
  }
  return times;
}

}  // namespace flicker
