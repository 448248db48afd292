// Stitching of one frame's row means into the evenly sampled row signal of the window.
#pragma once

#include "deflicker.h"

namespace deflicker {

// Averages the frame's rows into row_mean and places them in the next free slot of signal,
// interpolating the gap since the previous placed frame. Runs on the caller's thread while it
// owns the signal (accumulating is 1).
void accumulate_frame(DeflickerContext* ctx, const DeflickerFrameStats* stats);

}  // namespace deflicker
