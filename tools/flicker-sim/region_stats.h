// The statistics an ISP hands the flicker library: the frame divided into a grid of R rows by
// C regions, with the integer sum of the pixel values and the pixel count of every region.
#pragma once

#include <cstdint>
#include <vector>

#include "sensor_frame.h"

namespace flicker {

struct RegionStats {
  uint32_t rows = 0;            // R
  uint32_t columns = 0;         // C
  uint32_t region_height = 0;   // sensor rows per grid row
  std::vector<int32_t> counts;  // R*C, row-major
  std::vector<int32_t> sums;    // R*C, row-major
};

// Grid rows are region_height = height / rows sensor rows tall (the height must divide evenly);
// region c of a row spans columns [c*width/C, (c+1)*width/C).
RegionStats computeRegionStats(const RawFrame& frame, uint32_t rows, uint32_t columns);

}  // namespace flicker
