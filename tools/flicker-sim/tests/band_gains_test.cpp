// The 128 equal row bands and the ideal table from the true row modulation.
#include "band_gains.h"

#include <gtest/gtest.h>

#include <cmath>

namespace flicker {
namespace {

TEST(FlickerSimBandGains, BandsSplitTheRowsEquallyInReadoutOrder) {
  struct Case {
    int rows;
    int row;
    int band;
  };
  const Case cases[] = {{256, 0, 0}, {256, 1, 0}, {256, 2, 1},    {256, 255, 127},
                        {384, 2, 0}, {384, 3, 1}, {100, 99, 126}, {100, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(bandOfRow(c.row, c.rows), c.band) << c.rows << " rows, row " << c.row;
  }
}

TEST(FlickerSimBandGains, IdealTableFlattensEveryBandsMean) {
  constexpr int kRows = 320;
  std::vector<double> modulation(kRows);
  for (int row = 0; row < kRows; ++row) modulation[row] = 1.0 + 0.3 * std::sin(row * 0.05);
  const BandGains ideal = idealBandGains(modulation);
  const std::vector<double> gains = rowGainsFromBands(ideal, kRows);
  std::vector<double> bandSum(kGainBands, 0.0), bandCount(kGainBands, 0.0);
  for (int row = 0; row < kRows; ++row) {
    bandSum[bandOfRow(row, kRows)] += modulation[row] * gains[row];
    bandCount[bandOfRow(row, kRows)] += 1.0;
  }
  for (int band = 0; band < kGainBands; ++band) {
    EXPECT_NEAR(bandSum[band] / bandCount[band], 1.0, 1e-6) << "band " << band;
  }
}

TEST(FlickerSimBandGains, BandsWithoutRowsKeepUnity) {
  const BandGains ideal = idealBandGains(std::vector<double>(64, 0.5));
  EXPECT_FLOAT_EQ(ideal[0], 2.0f);
  EXPECT_FLOAT_EQ(ideal[1], 1.0f);
  EXPECT_FLOAT_EQ(ideal[2], 2.0f);
  EXPECT_FALSE(allOnes(ideal));
}

}  // namespace
}  // namespace flicker
