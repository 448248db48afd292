// Region statistics from planes, against a plain reference that visits every sample and asks
// the grid's rules of each: the grid rows of equal height with the remainder rows left out,
// regions that cover the width, the subsampling lattice, the linear-light table and the
// clamping of samples beyond the depth. Refused geometries write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "deflicker_pipeline.h"
#include "test_decode_tables.h"
#include "test_planes.h"

namespace {

using pipeline_test::limitedRangeDecode;
using pipeline_test::TestPlane;

struct Reference {
  std::vector<int32_t> counts;
  std::vector<int32_t> sums;
  uint32_t region_height;
};

Reference referenceStatistics(const TestPlane& plane, const DeflickerStatsGrid& grid) {
  const DeflickerPlane& p = *plane.get();
  const uint32_t depth = p.depth == 0 ? p.bits : p.depth;
  const uint32_t most = (1u << depth) - 1;
  const uint32_t step = std::max(grid.subsample, 1u);
  Reference ref{std::vector<int32_t>(grid.rows * grid.columns),
                std::vector<int32_t>(grid.rows * grid.columns), p.height / grid.rows};
  for (uint32_t y = 0; y < ref.region_height * grid.rows; ++y) {
    if (y % step != 0) continue;
    for (uint32_t x = 0; x < p.width; x += 1) {
      if (x % step != 0) continue;
      // The region whose column span holds x: the last c with c * width / C <= x.
      uint32_t c = 0;
      while (c + 1 < grid.columns && (c + 1) * uint64_t{p.width} / grid.columns <= x) ++c;
      const size_t index = (y / ref.region_height) * grid.columns + c;
      uint32_t value = std::min(plane.at(x, y), most);
      if (grid.linear != nullptr) value = std::min<uint32_t>(grid.linear[value], most);
      ref.counts[index] += 1;
      ref.sums[index] += static_cast<int32_t>(value);
    }
  }
  return ref;
}

struct StatsCase {
  const char* name;
  uint32_t bits, depth, width, height;
  uint32_t rows, columns, subsample;
  bool linear;
  // Some entries of the linear-light table above the largest value (they count as it).
  bool entries_above_depth = false;
};

class PlaneStatistics : public testing::TestWithParam<StatsCase> {};

// A gamma-like table: the linear light of each value on the samples' scale.
std::vector<uint16_t> squareLawTable(uint32_t depth) {
  const uint32_t entries = 1u << depth;
  std::vector<uint16_t> table(entries);
  const double most = entries - 1;
  for (uint32_t i = 0; i < entries; ++i) {
    table[i] = static_cast<uint16_t>(std::lround(most * (i / most) * (i / most)));
  }
  return table;
}

TEST_P(PlaneStatistics, MatchesThePlainReference) {
  const StatsCase& c = GetParam();
  TestPlane plane(c.width, c.height, c.bits, c.depth);
  // Values that use every bit of the container, so that a depth below it finds stray bits.
  const uint32_t container = (1u << c.bits) - 1;
  plane.fill([&](uint32_t x, uint32_t y) { return (x * 37 + y * 101 + x * y) % (container + 1); });
  const uint32_t depth = c.depth == 0 ? c.bits : c.depth;
  std::vector<uint16_t> table = squareLawTable(depth);
  if (c.entries_above_depth) {
    for (size_t i = 0; i < table.size(); i += 3) table[i] = static_cast<uint16_t>(65535 - i);
  }
  const DeflickerStatsGrid grid{c.rows, c.columns, c.subsample, c.linear ? table.data() : nullptr};
  const Reference ref = referenceStatistics(plane, grid);

  std::vector<int32_t> counts(c.rows * c.columns, -7), sums(c.rows * c.columns, -7);
  DeflickerFrameStats stats;
  memset(&stats, 0x3C, sizeof stats);
  const DeflickerFrameStats before = stats;
  ASSERT_EQ(deflicker_plane_statistics(plane.get(), &grid, counts.data(), sums.data(),
                                       counts.size(), &stats),
            0);
  EXPECT_EQ(counts, ref.counts);
  EXPECT_EQ(sums, ref.sums);
  EXPECT_EQ(stats.row_num, c.rows);
  EXPECT_EQ(stats.regions_per_row, c.columns);
  EXPECT_EQ(stats.region_height, ref.region_height);
  EXPECT_EQ(stats.counts, counts.data());
  EXPECT_EQ(stats.sums, sums.data());
  // The caller's fields stay as they were.
  EXPECT_EQ(stats.timestamp_us, before.timestamp_us);
  EXPECT_EQ(stats.frame_id, before.frame_id);
  EXPECT_EQ(stats.exposure_us, before.exposure_us);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, PlaneStatistics,
    testing::Values(
        StatsCase{"EightBitEvenGrid", 8, 0, 64, 32, 8, 4, 1, false},
        StatsCase{"RemainderRowsLeftOut", 8, 0, 30, 22, 4, 3, 1, false},
        StatsCase{"UnevenColumns", 8, 0, 37, 16, 4, 5, 1, false},
        StatsCase{"OneRegion", 8, 0, 5, 3, 1, 1, 1, false},
        StatsCase{"OneRowPerGridRow", 8, 0, 9, 12, 12, 9, 1, false},
        StatsCase{"SubsampledByTwo", 8, 0, 40, 24, 6, 4, 2, false},
        StatsCase{"SubsampledByThreeUneven", 8, 0, 47, 29, 3, 5, 3, false},
        StatsCase{"SixteenBit", 16, 0, 33, 20, 5, 3, 1, false},
        StatsCase{"TenBitsInSixteenClampStrayBits", 16, 10, 40, 16, 4, 4, 1, false},
        StatsCase{"SevenBitsInEight", 8, 7, 16, 8, 2, 2, 1, false},
        StatsCase{"LinearLightEightBit", 8, 0, 32, 16, 4, 4, 1, true},
        StatsCase{"LinearLightTenBitSubsampled", 16, 10, 36, 18, 3, 3, 2, true},
        // The row kernels' fast paths: runs of every length around the unrolling
        // (regions of 9 to 11 columns), 8-bit tables clamped once per call, 16-bit
        // tables checked once per call, subsampled lookups.
        StatsCase{"LinearLightEightBitUnevenRegions", 8, 0, 61, 9, 3, 6, 1, true},
        StatsCase{"LinearLightEightBitSubsampledByTwo", 8, 0, 61, 20, 5, 3, 2, true},
        StatsCase{"LinearLightEightBitSubsampledByThree", 8, 0, 61, 20, 2, 4, 3, true},
        StatsCase{"LinearLightSixBitsInEightStrayBits", 8, 6, 45, 12, 3, 4, 1, true},
        StatsCase{"LinearLightEightBitEntriesAboveDepth", 8, 5, 45, 12, 3, 4, 1, true, true},
        StatsCase{"LinearLightSixteenBit", 16, 0, 53, 10, 2, 5, 1, true},
        StatsCase{"LinearLightSixteenBitEntriesAboveDepth", 16, 12, 53, 10, 2, 5, 1, true, true},
        StatsCase{"LinearLightTwelveBitsSubsampledEntriesAboveDepth", 16, 12, 53, 16, 2, 5, 2, true,
                  true},
        StatsCase{"EightBitSubsampledByTwoOddWidth", 8, 0, 67, 24, 4, 5, 2, false},
        StatsCase{"EightBitLongRuns", 8, 0, 1000, 6, 2, 3, 1, false}),
    [](const testing::TestParamInfo<StatsCase>& param) { return std::string(param.param.name); });

TEST(PlaneStatisticsRows, RemainderRowsAtTheBottomDoNotCount) {
  // 10 rows on a grid of 3: region_height 3, row 9 left out: a bright last row changes nothing.
  TestPlane plane(4, 10, 8, 0);
  plane.fill([](uint32_t, uint32_t y) { return y == 9 ? 255u : 1u; });
  const DeflickerStatsGrid grid{3, 1, 1, nullptr};
  int32_t counts[3], sums[3];
  DeflickerFrameStats stats{};
  ASSERT_EQ(deflicker_plane_statistics(plane.get(), &grid, counts, sums, 3, &stats), 0);
  EXPECT_EQ(stats.region_height, 3u);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(counts[r], 12);
    EXPECT_EQ(sums[r], 12);
  }
}

TEST(PlaneStatisticsRows, PaddingAfterEveryRowIsNeverRead) {
  // The padding holds 0xA5 bytes; a sum that included them would differ from width * value.
  TestPlane plane(10, 4, 16, 0, 5);
  plane.fill([](uint32_t, uint32_t) { return 2u; });
  const DeflickerStatsGrid grid{2, 2, 1, nullptr};
  int32_t counts[4], sums[4];
  DeflickerFrameStats stats{};
  ASSERT_EQ(deflicker_plane_statistics(plane.get(), &grid, counts, sums, 4, &stats), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sums[i], 2 * counts[i]);
}

// ---- Refused planes and grids --------------------------------------------------------------

struct Refusal {
  const char* name;
  std::function<void(DeflickerPlane&, DeflickerStatsGrid&, size_t& capacity)> spoil;
};

class RefusedStatistics : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedStatistics, ReturnsMinusOneAndWritesNothing) {
  TestPlane plane(64, 48, 8, 0);
  plane.fill([](uint32_t x, uint32_t y) { return x + y; });
  DeflickerPlane p = plane.plane();
  DeflickerStatsGrid grid{8, 4, 1, nullptr};
  size_t capacity = 32;
  GetParam().spoil(p, grid, capacity);
  std::vector<int32_t> counts(4096, -7), sums(4096, -7);
  DeflickerFrameStats stats;
  memset(&stats, 0x3C, sizeof stats);
  DeflickerFrameStats before = stats;
  EXPECT_EQ(deflicker_plane_statistics(&p, &grid, counts.data(), sums.data(), capacity, &stats),
            -1);
  EXPECT_EQ(memcmp(&stats, &before, sizeof stats), 0);
  EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](int32_t v) { return v == -7; }));
  EXPECT_TRUE(std::all_of(sums.begin(), sums.end(), [](int32_t v) { return v == -7; }));
}

const Refusal kRefusals[] = {
    {"NullData", [](DeflickerPlane& p, DeflickerStatsGrid&, size_t&) { p.data = nullptr; }},
    {"TwelveBitContainer", [](DeflickerPlane& p, DeflickerStatsGrid&, size_t&) { p.bits = 12; }},
    {"DepthAboveBits", [](DeflickerPlane& p, DeflickerStatsGrid&, size_t&) { p.depth = 9; }},
    {"ZeroWidth", [](DeflickerPlane& p, DeflickerStatsGrid&, size_t&) { p.width = 0; }},
    {"ZeroHeight", [](DeflickerPlane& p, DeflickerStatsGrid&, size_t&) { p.height = 0; }},
    {"StrideShorterThanARow",
     [](DeflickerPlane& p, DeflickerStatsGrid&, size_t&) { p.stride = p.width - 1; }},
    {"NoGridRows", [](DeflickerPlane&, DeflickerStatsGrid& g, size_t&) { g.rows = 0; }},
    {"NoRegions", [](DeflickerPlane&, DeflickerStatsGrid& g, size_t&) { g.columns = 0; }},
    {"MoreGridRowsThanRows", [](DeflickerPlane&, DeflickerStatsGrid& g, size_t&) { g.rows = 49; }},
    {"MoreRegionsThanColumns",
     [](DeflickerPlane&, DeflickerStatsGrid& g, size_t&) { g.columns = 65; }},
    {"MoreThan512GridRows",
     [](DeflickerPlane& p, DeflickerStatsGrid& g, size_t& capacity) {
       p.height = 48;
       g.rows = 513;
       g.columns = 1;
       capacity = 4096;
     }},
    {"CapacityBelowTheGrid", [](DeflickerPlane&, DeflickerStatsGrid&, size_t& c) { c = 31; }},
    {"RegionLowerThanTheStep",
     [](DeflickerPlane&, DeflickerStatsGrid& g, size_t&) { g.subsample = 7; }},
    {"RegionNarrowerThanTheStep",
     [](DeflickerPlane&, DeflickerStatsGrid& g, size_t& c) {
       g.rows = 1;
       g.columns = 16;
       g.subsample = 5;
       c = 16;
     }},
};

INSTANTIATE_TEST_SUITE_P(Geometries, RefusedStatistics, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& param) {
                           return std::string(param.param.name);
                         });

TEST(PlaneStatisticsBounds, ARegionWhoseSumCouldReach2To31IsRefused) {
  // 16-bit samples: a region of 32768 samples could sum to 65535 * 32768 = 2^31 - 32768 (fits);
  // one sample more per region could not.
  TestPlane fits(256, 128, 16, 0, 0);
  TestPlane over(257, 128, 16, 0, 0);
  const DeflickerStatsGrid grid{1, 1, 1, nullptr};
  int32_t count, sum;
  DeflickerFrameStats stats{};
  fits.fill([](uint32_t, uint32_t) { return 65535u; });
  ASSERT_EQ(deflicker_plane_statistics(fits.get(), &grid, &count, &sum, 1, &stats), 0);
  EXPECT_EQ(sum, 65535 * 32768);
  EXPECT_EQ(deflicker_plane_statistics(over.get(), &grid, &count, &sum, 1, &stats), -1);
  // Subsampling by 2 takes a quarter of the samples: the larger plane fits again.
  const DeflickerStatsGrid sparse{1, 1, 2, nullptr};
  EXPECT_EQ(deflicker_plane_statistics(over.get(), &sparse, &count, &sum, 1, &stats), 0);
}

// With a width the columns do not divide, the regions differ by a column, and the widest one,
// ceil(width / C) columns, sets the bound: 128 rows of 16-bit white by 256 columns sum to
// 2^31 - 2^15, by 257 beyond 2^31, though the narrowest region of the same grid would fit.
TEST(PlaneStatisticsBounds, TheWidestRegionJudgesTheSum) {
  struct Case {
    uint32_t width;  // on 3 regions
    int problem;
  };
  const Case cases[] = {
      {766, DEFLICKER_GRID_FITS},  // regions of 255, 255 and 256 columns
      {769, DEFLICKER_GRID_SUM},   // regions of 256, 256 and 257 columns
  };
  const DeflickerStatsGrid grid{1, 3, 1, nullptr};
  for (const Case& c : cases) {
    EXPECT_EQ(deflicker_grid_problem(c.width, 128, 16, &grid, 3), c.problem) << c.width;
    TestPlane white(c.width, 128, 16, 0, 0);
    white.fill([](uint32_t, uint32_t) { return 65535u; });
    int32_t counts[3], sums[3];
    DeflickerFrameStats stats{};
    const int status = deflicker_plane_statistics(white.get(), &grid, counts, sums, 3, &stats);
    if (c.problem != DEFLICKER_GRID_FITS) {
      EXPECT_EQ(status, -1) << c.width;
      continue;
    }
    ASSERT_EQ(status, 0) << c.width;
    for (int r = 0; r < 3; ++r) EXPECT_EQ(sums[r], 65535 * counts[r]) << "region " << r;
    EXPECT_EQ(counts[2], 256 * 128);
  }
}

TEST(PlaneStatisticsBounds, NullArgumentsAreRefused) {
  TestPlane plane(8, 8, 8, 0);
  const DeflickerStatsGrid grid{2, 2, 1, nullptr};
  int32_t counts[4], sums[4];
  DeflickerFrameStats stats{};
  EXPECT_EQ(deflicker_plane_statistics(nullptr, &grid, counts, sums, 4, &stats), -1);
  EXPECT_EQ(deflicker_plane_statistics(plane.get(), nullptr, counts, sums, 4, &stats), -1);
  EXPECT_EQ(deflicker_plane_statistics(plane.get(), &grid, nullptr, sums, 4, &stats), -1);
  EXPECT_EQ(deflicker_plane_statistics(plane.get(), &grid, counts, nullptr, 4, &stats), -1);
  EXPECT_EQ(deflicker_plane_statistics(plane.get(), &grid, counts, sums, 4, nullptr), -1);
}

// ---- Linear-light table and band mapping ---------------------------------------------------

TEST(LinearTable, ScalesTheDecodeTableToTheSamplesRange) {
  std::vector<float> decode(256);
  for (int i = 0; i < 256; ++i) decode[i] = static_cast<float>(std::pow(i / 255.0, 2.2));
  std::vector<uint16_t> table(256);
  ASSERT_EQ(deflicker_linear_table(decode.data(), 8, table.data()), 0);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[255], 255);
  EXPECT_EQ(table[128], std::lround(255.0 * std::pow(128 / 255.0, 2.2)));
  // Any scale: a table over 0..100 gives the same values.
  std::vector<float> scaled(decode);
  for (float& v : scaled) v *= 100.0f;
  std::vector<uint16_t> again(256);
  ASSERT_EQ(deflicker_linear_table(scaled.data(), 8, again.data()), 0);
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(again[i], table[i], 1) << i;
}

// Limited range: black and the footroom below it all decode to 0, a flat step, which a table
// that is only non-decreasing may have; they all count as black.
TEST(LinearTable, FlatStepsOfLimitedRangeCountAsBlack) {
  for (uint32_t depth : {8u, 10u}) {
    const std::vector<float> decode = limitedRangeDecode(depth);
    const uint32_t last = (1u << depth) - 1, black = 16u << (depth - 8);
    std::vector<uint16_t> table(last + 1, 0xEEEE);
    ASSERT_EQ(deflicker_linear_table(decode.data(), depth, table.data()), 0) << depth;
    for (uint32_t i = 0; i <= black; ++i) ASSERT_EQ(table[i], 0) << i << " of depth " << depth;
    for (uint32_t i = black + 1; i <= last; ++i) {
      ASSERT_EQ(table[i], std::lround(double{decode[i]} / decode[last] * last)) << i;
    }
    EXPECT_EQ(table[last], last);
  }
}

TEST(LinearTable, RefusesTablesItCannotInvert) {
  std::vector<float> decode(16);
  for (int i = 0; i < 16; ++i) decode[i] = static_cast<float>(i);
  std::vector<uint16_t> table(16);
  EXPECT_EQ(deflicker_linear_table(decode.data(), 4, table.data()), 0);
  EXPECT_EQ(deflicker_linear_table(decode.data(), 0, table.data()), -1);
  EXPECT_EQ(deflicker_linear_table(decode.data(), 17, table.data()), -1);
  EXPECT_EQ(deflicker_linear_table(nullptr, 4, table.data()), -1);
  EXPECT_EQ(deflicker_linear_table(decode.data(), 4, nullptr), -1);
  std::vector<float> falling(decode);
  falling[5] = 3.0f;
  EXPECT_EQ(deflicker_linear_table(falling.data(), 4, table.data()), -1);
  std::vector<float> notFinite(decode);
  notFinite[7] = NAN;
  EXPECT_EQ(deflicker_linear_table(notFinite.data(), 4, table.data()), -1);
  std::vector<float> black(16, 0.0f);
  EXPECT_EQ(deflicker_linear_table(black.data(), 4, table.data()), -1);
}

TEST(BandOfRow, SpreadsTheRowsOverTheBandsInReadoutOrder) {
  struct Case {
    uint32_t row, rows, band;
  };
  const Case cases[] = {{0, 256, 0},   {1, 256, 0},       {2, 256, 1},   {255, 256, 127},
                        {0, 100, 0},   {99, 100, 126},    {50, 100, 64}, {0, 1, 0},
                        {63, 64, 126}, {1079, 1080, 127}, {0, 0, 0},     {539, 540, 127}};
  for (const Case& c : cases) {
    EXPECT_EQ(deflicker_band_of_row(c.row, c.rows), c.band) << c.row << " of " << c.rows;
  }
}

}  // namespace
