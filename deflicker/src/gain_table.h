// Synthesis of the 128 row-band gains that cancel the predicted banding of one frame.
#pragma once

#include <stdint.h>

#include "deflicker.h"

namespace deflicker {

// Models the light as |cos| at the published mains frequency and phase, evaluates it at the
// start of each of the 128 bands of the target frame, and writes the capped, smoothed
// reciprocals to gain. Times are microseconds; frame_distance is the target frame's number
// minus the statistics' frame number. The exposure is not used: the published phase was measured
// on row means that already integrate over the exposure.
void build_gain_table(const DeflickerRowScale* scale, uint64_t frame_time_us, uint64_t ref_time_us,
                      uint32_t exposure_us, uint32_t frame_distance, float* gain,
                      float line_time_us, float phase, float mains_hz, float frame_rate,
                      float band_amplitude, float gain_offset);

}  // namespace deflicker
