// Statistics handed to the library with the scene taken out, where the banding moves between
// frames. The library finds the banding as the strongest line of its row signal, and a scene's
// row profile, the same in every frame, puts lines at the frame rate and its multiples that
// beat the banding where it is weak. Each region's sum is divided by a slowly averaged estimate
// of that region's mean (every region then reads its own level, scaled to the frame's), which
// keeps the share of the banding that moves away from the average (share_beside_average) and
// drops what stands still, the scene. Where the banding stands still too, the statistics are
// handed over as they are.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "deflicker_pipeline.h"

namespace deflicker_pipeline {

struct SceneFlattening {
  float* average;  // per region: the slowly averaged mean (regions' count of entries)
  size_t regions;
  uint32_t frames;  // frames averaged so far
};

// Writes the flattened sums of one frame into `flattened` (stats' regions) from its statistics,
// then takes the frame into the average.
void flatten_scene(SceneFlattening* scene, const DeflickerFrameStats& stats, int32_t* flattened);

}  // namespace deflicker_pipeline
