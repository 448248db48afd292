// Synthesis of the 128 row-band gains that cancel the predicted banding of one frame.
#pragma once

#include <stdint.h>

#include "deflicker.h"
#include "result_snapshot.h"

namespace deflicker {

// Models the light as |cos| at the published mains frequency and phase, evaluates it at the
// start of each of the 128 bands of the target frame, and writes the capped, smoothed
// reciprocals to gain. The target frame lies target_frame_id - stats.frame_id frames (modulo
// 2^32) after the frame the statistics come from; times are microseconds. The exposure is not
// used: the published phase was measured on row means that already integrate over the exposure.
void build_gain_table(const DeflickerConfig& config, const ResultSnapshot& result,
                      const DeflickerFrameStats& stats, uint32_t target_frame_id, float* gain);

}  // namespace deflicker
