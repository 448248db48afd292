// Region statistics of a raw frame.
#include "region_stats.h"

namespace flicker {

namespace {

// Computed in 64 bits so region * width cannot overflow; width 100 split into 3 gives edges 0, 33,
// 66 and 100, so neighbouring regions differ by at most one column and together cover every
// column.
int regionEdge(uint32_t region, uint32_t columns, int width) {
  return static_cast<int>(static_cast<uint64_t>(region) * static_cast<uint64_t>(width) / columns);
}

void addRegion(const RawFrame& frame, int y0, int y1, int x0, int x1, int32_t* count,
               int32_t* sum) {
  // Accumulates in 64 bits, then stores the sum narrowed to the int32 field of RegionStats; the
  // count is the region's area.
  int64_t total = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) total += frame.at(x, y);
  }
  *count = (y1 - y0) * (x1 - x0);
  *sum = static_cast<int32_t>(total);
}

}  // namespace

RegionStats computeRegionStats(const RawFrame& frame, uint32_t rows, uint32_t columns) {
  RegionStats stats;
  stats.rows = rows;
  stats.columns = columns;
  // Integer division, for example 480 rows over 16 gives 30; when the height does not divide
  // evenly, the leftover bottom rows fall in no region.
  stats.region_height = static_cast<uint32_t>(frame.height) / rows;
  stats.counts.resize(static_cast<size_t>(rows) * columns);
  stats.sums.resize(static_cast<size_t>(rows) * columns);
  const int height = static_cast<int>(stats.region_height);
  for (uint32_t r = 0; r < rows; ++r) {
    const int y0 = static_cast<int>(r) * height;
    for (uint32_t c = 0; c < columns; ++c) {
      const size_t index = static_cast<size_t>(r) * columns + c;
      addRegion(frame, y0, y0 + height, regionEdge(c, columns, frame.width),
                regionEdge(c + 1, columns, frame.width), &stats.counts[index], &stats.sums[index]);
    }
  }
  return stats;
}

}  // namespace flicker
