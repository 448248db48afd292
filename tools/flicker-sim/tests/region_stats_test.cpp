// The ISP statistics grid: integer sums and counts per region, regions that cover the frame.
#include "region_stats.h"

#include <gtest/gtest.h>

namespace flicker {
namespace {

// Each pixel is 10 x row + column, so for widths up to 10 a region's sum can be checked by hand,
// with the tens digit giving the row.
RawFrame rampFrame(int width, int height) {
  RawFrame frame{width, height, std::vector<uint16_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) frame.pixels[y * width + x] = static_cast<uint16_t>(10 * y + x);
  }
  return frame;
}

TEST(FlickerSimRegionStats, SumsAndCountsPerRegion) {
  // Two region rows and three region columns split a 6x4 frame into 2x2 regions of 4 pixels each;
  // sums are stored row by row, so index 5 is row 1, column 2.
  const RegionStats stats = computeRegionStats(rampFrame(6, 4), 2, 3);
  EXPECT_EQ(stats.region_height, 2u);
  ASSERT_EQ(stats.counts.size(), 6u);
  for (int32_t count : stats.counts) EXPECT_EQ(count, 4);
  // Region (row 1, column 2): rows 2..3, columns 4..5.
  EXPECT_EQ(stats.sums[5], 24 + 25 + 34 + 35);
  EXPECT_EQ(stats.sums[0], 0 + 1 + 10 + 11);
}

TEST(FlickerSimRegionStats, UnevenColumnsStillCoverTheFrame) {
  const RawFrame frame = rampFrame(10, 6);
  // 10 columns do not divide into 4, yet counts must total all 60 pixels and the sums must total
  // the frame, so no pixel is dropped or counted twice.
  const RegionStats stats = computeRegionStats(frame, 3, 4);
  int64_t count = 0, sum = 0, expected = 0;
  for (size_t i = 0; i < stats.counts.size(); ++i) {
    count += stats.counts[i];
    sum += stats.sums[i];
  }
  for (uint16_t pixel : frame.pixels) expected += pixel;
  EXPECT_EQ(count, 60);
  EXPECT_EQ(sum, expected);
}

}  // namespace
}  // namespace flicker
