// The ideal table from the true row modulation, on the 128 equal row bands.
#include "band_gains.h"

#include <gtest/gtest.h>

#include <cmath>

namespace flicker {
namespace {

// A sinusoidal modulation over 320 rows. After each row is multiplied by its gain from the ideal
// table, every band's mean must come back to 1 within 1e-6. This shows that the table holds each
// band's reciprocal mean.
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

// With 64 rows and kGainBands bands, only some bands hold a row. As expected below, bands with
// rows get 2.0, the reciprocal of 0.5, and the empty band 1 keeps 1.0.
TEST(FlickerSimBandGains, BandsWithoutRowsKeepUnity) {
  const BandGains ideal = idealBandGains(std::vector<double>(64, 0.5));
  EXPECT_FLOAT_EQ(ideal[0], 2.0f);
  EXPECT_FLOAT_EQ(ideal[1], 1.0f);
  EXPECT_FLOAT_EQ(ideal[2], 2.0f);
  // allOnes is false because some bands differ from 1.
  EXPECT_FALSE(allOnes(ideal));
}

}  // namespace
}  // namespace flicker
