// The rolling-shutter exposure windows: each row integrates the lamp over its own window (against
// fine numerical integration), rows that integrate whole flicker periods see no banding, and the
// timestamp conventions.
#include "rolling_shutter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "timestamp_convention.h"

namespace flicker {
namespace {

// Composite Simpson's rule over 20000 steps (an even count, as the rule needs), weighting the
// samples 1, 4, 2, ..., 4, 1 times h/3, as a fine reference for the lamp's light integrated over
// [t0, t1].
double simpson(const Lamp& lamp, double t0, double t1) {
  constexpr int kSteps = 20000;
  const double h = (t1 - t0) / kSteps;
  double sum = deflicker_lamp_light(&lamp, t0) + deflicker_lamp_light(&lamp, t1);
  for (int i = 1; i < kSteps; ++i) {
    sum += (i % 2 ? 4.0 : 2.0) * deflicker_lamp_light(&lamp, t0 + i * h);
  }
  return sum * h / 3.0;
}

// 64 rows read 150 us apart at 30 frames per second, with frame 0's first row read out at 1 s.
SensorTiming timingOf(double exposure_s) {
  SensorTiming timing;
  timing.rows = 64;
  timing.line_time_s = 150e-6;
  timing.exposure_s = exposure_s;
  timing.frame_period_s = 1.0 / 30.0;
  timing.first_readout_s = 1.0;
  return timing;
}

TEST(FlickerSimRollingShutter, ExposureOfWholeFlickerPeriodsShowsNoBanding) {
  // At 50 Hz mains the flicker period is 10 ms, so a 20 ms exposure spans two whole periods and
  // every row's mean equals the lamp's mean.
  const Lamp lamp{50.0, 0.9, 0.2};
  for (double modulation : rowModulation(timingOf(0.020), lamp, 3)) {
    EXPECT_NEAR(modulation, 1.0, 1e-9);
  }
}

TEST(FlickerSimRollingShutter, EachRowIntegratesTheWindowEndingAtItsReadout) {
  const Lamp lamp{50.0, 0.5, 0.0};
  const SensorTiming timing = timingOf(0.002);
  const std::vector<double> modulation = rowModulation(timing, lamp, 2);
  // Row 40 of frame 2 reads out at 1 s + 2/30 s + 40 x 150 us, about 1.0726667 s.
  const double readout = 1.0 + 2.0 / 30.0 + 40 * 150e-6;
  // Modulation is the window's mean light over the lamp's mean, so 1.0 means no banding.
  EXPECT_NEAR(modulation[40],
              simpson(lamp, readout - 0.002, readout) / (0.002 * deflicker_lamp_mean(&lamp)), 1e-9);
}

TEST(FlickerSimRollingShutter, RowTimesAreMidExposureAfterTheFirstReadout) {
  // Times are relative to the first row's readout: row r sits at r x 150 us minus half the 4 ms
  // exposure, so row 0 is at -2 ms and row 10 at -0.5 ms.
  const std::vector<double> times = rowMidExposureTimes(timingOf(0.004));
  EXPECT_DOUBLE_EQ(times[0], -0.002);
  EXPECT_DOUBLE_EQ(times[10], 10 * 150e-6 - 0.002);
}

struct ConventionCase {
  TimestampConvention convention;
  double offset_us;  // from the first row's readout
};

TEST(FlickerSimTimestampConvention, EachConventionIsItsOffsetFromTheFirstReadout) {
  const SensorTiming timing = timingOf(0.004);
  const ConventionCase cases[] = {
      {TimestampConvention::ReadoutStart, 0.0},
      {TimestampConvention::ExposureStart, -4000.0},
      {TimestampConvention::MidExposure, -2000.0},
      {TimestampConvention::ReadoutEnd, 64 * 150.0},
  };
  // 1 s + 4/30 s is 1133333.3 us.
  const uint64_t readout = 1000000 + 133333;  // frame 4: 1 s + 4/30 s, rounded
  // Readout end lies 64 rows x 150 us = 9600 us after readout start; exposure start lies the whole
  // 4 ms before it.
  for (const ConventionCase& c : cases) {
    EXPECT_EQ(frameTimestampUs(timing, 4, c.convention),
              static_cast<uint64_t>(static_cast<double>(readout) + c.offset_us))
        << timestampConventionName(c.convention);
    // The parse starts from ReadoutStart, so for that case only the true return value shows that
    // the name was parsed.
    TimestampConvention parsed = TimestampConvention::ReadoutStart;
    EXPECT_TRUE(parseTimestampConvention(timestampConventionName(c.convention), &parsed));
    EXPECT_EQ(parsed, c.convention);
  }
}

}  // namespace
}  // namespace flicker
