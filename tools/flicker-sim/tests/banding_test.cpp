// The banding measure: the tone fit recovers amplitude and phase from a frame's rows even when
// they span only part of a flicker period, and ignores the other harmonics over whole periods;
// how strongly it takes the rows' noise tells a measurable run from one that is not.
#include "banding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace flicker {
namespace {

constexpr double kHz = 100.0;

struct ToneCase {
  const char* what;
  double span_periods;  // how much of a period the rows cover
  double relative;      // amplitude / mean
  double phase_deg;
  double second_harmonic;  // relative amplitude at 2 * kHz
};

class FlickerSimToneFit : public ::testing::TestWithParam<ToneCase> {};

TEST_P(FlickerSimToneFit, RecoversAmplitudeAndPhase) {
  const ToneCase& c = GetParam();
  constexpr int kRows = 240;
  const double mean = 300.0;
  const double phase = c.phase_deg * std::numbers::pi / 180.0;
  std::vector<double> values(kRows), times(kRows);
  for (int i = 0; i < kRows; ++i) {
    times[i] = -0.002 + c.span_periods / kHz * i / kRows;
    const double angle = 2.0 * std::numbers::pi * kHz * times[i];
    values[i] = mean * (1.0 + c.relative * std::cos(angle + phase) +
                        c.second_harmonic * std::cos(2.0 * angle + 0.3));
  }
  const ToneFit fit = fitTone(values, times, kHz);
  const double tolerance = c.second_harmonic == 0.0 ? 1e-9 : 2e-3;
  EXPECT_NEAR(relativeAmplitude(fit), c.relative, tolerance) << c.what;
  EXPECT_NEAR(std::arg(fit.phasor) * 180.0 / std::numbers::pi, c.phase_deg, 0.5) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, FlickerSimToneFit,
    ::testing::Values(ToneCase{"two whole periods", 2.0, 0.2, 40.0, 0.0},
                      ToneCase{"a quarter of a period", 0.25, 0.05, -120.0, 0.0},
                      ToneCase{"harmonic over whole periods", 3.0, 0.1, 170.0, 0.04}));

TEST(FlickerSimBanding, DegenerateTimesGiveNaN) {
  const ToneFit fit = fitTone({1.0, 2.0, 3.0}, {0.001, 0.001, 0.001}, kHz);
  EXPECT_TRUE(std::isnan(relativeAmplitude(fit)));
}

// `rows` times spread evenly over `span_periods` flicker periods (the last one excluded).
std::vector<double> spreadTimes(int rows, double span_periods) {
  std::vector<double> times(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) times[static_cast<size_t>(i)] = span_periods / kHz * i / rows;
  return times;
}

// The noise gain is 1 where the times cover whole periods evenly (the normal matrix is then
// n * diag(1, 1/2, 1/2)), grows as they crowd into part of a period, and is infinite where they
// take fewer than three phases: rows half a period apart, or all at one time.
TEST(FlickerSimBanding, NoiseGainOfTheFitGrowsAsTheTimesCrowdTogether) {
  EXPECT_NEAR(toneNoiseGain(spreadTimes(240, 2.0), kHz), 1.0, 1e-9);
  EXPECT_NEAR(toneNoiseGain(spreadTimes(3, 1.0), kHz), 1.0, 1e-9);
  EXPECT_TRUE(std::isinf(toneNoiseGain(spreadTimes(4, 2.0), kHz)));
  EXPECT_TRUE(std::isinf(toneNoiseGain({0.001, 0.001, 0.001}, kHz)));
  const double tenth = toneNoiseGain(spreadTimes(240, 0.1), kHz);
  const double hundredth = toneNoiseGain(spreadTimes(240, 0.01), kHz);
  EXPECT_GT(tenth, 10.0);
  EXPECT_LT(tenth, 100.0);
  // The tone's curvature over the span carries the fit: the gain grows as the span's square.
  EXPECT_NEAR(hundredth / tenth, 100.0, 5.0);
}

TEST(FlickerSimBanding, DecibelsAndWrappedPhaseDifference) {
  EXPECT_DOUBLE_EQ(amplitudeToDb(0.1), -20.0);
  const auto at = [](double degrees) {
    return std::polar(1.0, degrees * std::numbers::pi / 180.0);
  };
  EXPECT_NEAR(phaseDifferenceDeg(at(170.0), at(-170.0)), -20.0, 1e-9);
  EXPECT_NEAR(phaseDifferenceDeg(at(-170.0), at(170.0)), 20.0, 1e-9);
  EXPECT_NEAR(phaseDifferenceDeg(at(30.0), at(-10.0)), 40.0, 1e-9);
}

}  // namespace
}  // namespace flicker
