// Rolling-shutter timing: row r of frame n is read out line_time after row r - 1, and it
// integrates the light over its own exposure window, the exposure time that ends at its readout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lamp.h"

namespace flicker {

struct SensorTiming {
  int rows = 0;                  // rows read out per frame
  double line_time_s = 0.0;      // from one row's readout to the next
  double exposure_s = 0.0;       // exposure window of every row
  double frame_period_s = 0.0;   // from one frame's first-row readout to the next
  double first_readout_s = 0.0;  // simulation time of frame 0's first-row readout
};

// Time from the first row's readout to the end of the last row's.
double readoutDuration(const SensorTiming& timing);

// Simulation time at which row 0 of the frame is read out (the end of its exposure).
double frameReadoutStart(const SensorTiming& timing, uint32_t frame);

// Light each row of the frame collected, relative to what a steady lamp of the same mean light
// gives: the true flicker modulation of the row (1.0 means no banding).
std::vector<double> rowModulation(const SensorTiming& timing, const Lamp& lamp, uint32_t frame);

// Middle of each row's exposure window, in seconds after the frame's first-row readout: the time
// at which the row samples the flicker.
std::vector<double> rowMidExposureTimes(const SensorTiming& timing);

}  // namespace flicker
