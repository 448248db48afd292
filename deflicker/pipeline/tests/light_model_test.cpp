// The lamp and the light model. The lamp's closed-form integral against a numerical one; the
// fits against what the model must give at its ends (a short exposure: the lamp's shape; whole
// flicker periods: no banding), its mean of 1, and the values the integration guide prints; the
// banding that reaches the sensor against the Fourier series of a rectified sine.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "deflicker_pipeline.h"

namespace {

constexpr double kPi = std::numbers::pi;

double simpsonIntegral(const DeflickerLamp& lamp, double t0, double t1) {
  constexpr int kSteps = 20000;
  const double h = (t1 - t0) / kSteps;
  double sum = deflicker_lamp_light(&lamp, t0) + deflicker_lamp_light(&lamp, t1);
  for (int i = 1; i < kSteps; ++i) {
    sum += (i % 2 == 1 ? 4.0 : 2.0) * deflicker_lamp_light(&lamp, t0 + i * h);
  }
  return sum * h / 3.0;
}

TEST(Lamp, ClosedFormIntegralMatchesANumericalOne) {
  struct Case {
    double mains, depth, phase, t0, t1;
  };
  const Case cases[] = {{50, 0.5, 0.0, 0.0, 0.004},   {50, 0.5, 0.5, 1.0013, 1.0113},
                        {60, 1.0, 1.0, -0.003, 0.02}, {90, 0.2, 2.0, 0.123, 0.1235},
                        {50, 0.0, 0.3, 0.0, 0.1},     {60, 0.7, -0.7, 2.0, 2.0}};
  for (const Case& c : cases) {
    const DeflickerLamp lamp{c.mains, c.depth, c.phase};
    EXPECT_NEAR(deflicker_lamp_integral(&lamp, c.t0, c.t1), simpsonIntegral(lamp, c.t0, c.t1), 1e-9)
        << c.mains << " Hz " << c.t0 << ".." << c.t1;
  }
}

TEST(Lamp, MeanIsTheAverageOverWholePeriods) {
  for (double depth : {0.0, 0.25, 0.5, 1.0}) {
    const DeflickerLamp lamp{50.0, depth, 0.4};
    EXPECT_NEAR(deflicker_lamp_mean(&lamp), deflicker_lamp_integral(&lamp, 0.3, 0.5) / 0.2, 1e-12);
  }
  EXPECT_TRUE(std::isnan(deflicker_lamp_mean(nullptr)));
  EXPECT_TRUE(std::isnan(deflicker_lamp_light(nullptr, 0.0)));
  EXPECT_TRUE(std::isnan(deflicker_lamp_integral(nullptr, 0.0, 1.0)));
}

// The values of the integration guide's table (depth 0.5), to the printed digits.
TEST(LightModel, ExposureFitGivesTheGuidesTable) {
  struct Case {
    double mains, exposure_us, amplitude, offset;
  };
  const Case cases[] = {
      {50, 100, 0.611, 0.611},  {50, 1000, 0.598, 0.619},  {50, 4000, 0.444, 0.717},
      {50, 6000, 0.289, 0.816}, {50, 10000, 0.000, 1.000}, {50, 15000, 0.123, 0.922},
      {60, 4000, 0.385, 0.755}, {60, 8000, 0.023, 0.985},  {60, 1e6 / 120, 0.000, 1.000}};
  for (const Case& c : cases) {
    const DeflickerLamp lamp{c.mains, 0.5, 0.0};
    DeflickerLightModel model{};
    ASSERT_EQ(deflicker_light_model_exposure(&lamp, c.exposure_us, &model), 0);
    EXPECT_NEAR(model.band_amplitude, c.amplitude, 0.0005) << c.mains << " Hz " << c.exposure_us;
    EXPECT_NEAR(model.gain_offset, c.offset, 0.0005) << c.mains << " Hz " << c.exposure_us;
  }
}

// The phase moves the 1024 points of the fit against the kink of |cos|: a few parts in a
// million, no more.
TEST(LightModel, FitsHaveMeanOneAndHardlyDependOnThePhase) {
  // The mean of offset + amplitude * |cos| is offset + amplitude * 2 / pi.
  for (double exposure : {50.0, 2000.0, 7000.0, 13000.0, 33000.0}) {
    DeflickerLightModel a{}, b{};
    const DeflickerLamp lamp{50.0, 0.8, 0.0};
    const DeflickerLamp shifted{50.0, 0.8, 1.1};
    ASSERT_EQ(deflicker_light_model_exposure(&lamp, exposure, &a), 0);
    ASSERT_EQ(deflicker_light_model_exposure(&shifted, exposure, &b), 0);
    EXPECT_NEAR(a.gain_offset + a.band_amplitude * 2.0 / kPi, 1.0, 1e-6) << exposure;
    EXPECT_NEAR(a.band_amplitude, b.band_amplitude, 1e-5) << exposure;
    EXPECT_NEAR(a.gain_offset, b.gain_offset, 1e-5) << exposure;
    EXPECT_GE(a.band_amplitude, 0.0);
  }
}

TEST(LightModel, ShortExposuresGiveTheLampsShape) {
  for (double depth : {0.1, 0.5, 1.0}) {
    const DeflickerLamp lamp{60.0, depth, 0.0};
    DeflickerLightModel lampOnly{}, fitted{};
    ASSERT_EQ(deflicker_light_model_lamp(&lamp, &lampOnly), 0);
    ASSERT_EQ(deflicker_light_model_exposure(&lamp, 1.0, &fitted), 0);
    const double mean = 1.0 - depth + 2.0 * depth / kPi;
    EXPECT_DOUBLE_EQ(lampOnly.band_amplitude, depth / mean);
    EXPECT_DOUBLE_EQ(lampOnly.gain_offset, (1.0 - depth) / mean);
    EXPECT_NEAR(fitted.band_amplitude, lampOnly.band_amplitude, 1e-3);
    EXPECT_NEAR(fitted.gain_offset, lampOnly.gain_offset, 1e-3);
  }
}

struct LampCase {
  const char* what;
  DeflickerLamp lamp;
};

const LampCase kLamps[] = {
    {"50 Hz mains, half depth", {50.0, 0.5, 0.3}},
    {"60 Hz mains, full depth", {60.0, 1.0, 1.1}},
    {"180 Hz flicker class, shallow", {90.0, 0.2, 0.0}},
};

double flickerPeriodUs(const DeflickerLamp& lamp) {
  return 1e6 / (2.0 * lamp.mains_hz);
}

TEST(LightModel, WholeFlickerPeriodsLeaveNoBanding) {
  for (const LampCase& c : kLamps) {
    for (int periods : {1, 2, 3}) {
      DeflickerLightModel model{};
      ASSERT_EQ(deflicker_light_model_exposure(&c.lamp, periods * flickerPeriodUs(c.lamp), &model),
                0);
      EXPECT_NEAR(model.band_amplitude, 0.0, 1e-6) << c.what << ", " << periods << " periods";
      EXPECT_NEAR(model.gain_offset, 1.0, 1e-6) << c.what;
    }
  }
}

TEST(LightModel, LongerExposureWeakensTheBanding) {
  const DeflickerLamp lamp{50.0, 0.5, 0.3};
  DeflickerLightModel model{};
  ASSERT_EQ(deflicker_light_model_lamp(&lamp, &model), 0);
  double previous = model.band_amplitude;
  for (double exposure_us : {1000.0, 4000.0, 6000.0, 9000.0}) {
    ASSERT_EQ(deflicker_light_model_exposure(&lamp, exposure_us, &model), 0);
    EXPECT_LT(model.band_amplitude, previous) << exposure_us;
    EXPECT_GT(model.band_amplitude, 0.0) << exposure_us;
    previous = model.band_amplitude;
  }
}

// Between one and two flicker periods the averaged banding turns over; the fit follows the
// turned shape and keeps the amplitude positive, as the library's model needs.
TEST(LightModel, TurnedOverBandingStillGetsAPositiveAmplitude) {
  const DeflickerLamp lamp{50.0, 0.8, 0.0};
  DeflickerLightModel model{};
  ASSERT_EQ(deflicker_light_model_exposure(&lamp, 1.5 * flickerPeriodUs(lamp), &model), 0);
  EXPECT_GT(model.band_amplitude, 0.01);
  double amplitude = 0.0;
  ASSERT_EQ(deflicker_sensor_banding(&lamp, 1.5 * flickerPeriodUs(lamp), &amplitude), 0);
  EXPECT_GT(amplitude, 1e-3);
}

// The library inverts amplitude |cos| + offset with the amplitude it is given: a negative one
// would turn its gains over. Whatever the exposure (short, between whole flicker periods where
// the averaged banding turns over, at whole periods where it vanishes and rounding may leave a
// trace below 0, long), the lamp's depth (steady light included) and the mains, the fit keeps
// the amplitude at 0 or above.
TEST(LightModel, TheAmplitudeIsNeverBelowZero) {
  const double periods[] = {0.001, 0.3, 0.5, 0.99, 1.0,  1.01, 1.2, 1.5,
                            1.8,   2.0, 2.5, 3.0,  3.49, 3.5,  7.3, 12.0};
  for (double mains : {50.0, 60.0, 90.0}) {
    for (double depth : {0.0, 0.3, 1.0}) {
      const DeflickerLamp lamp{mains, depth, 0.4};
      for (double p : periods) {
        DeflickerLightModel model{};
        ASSERT_EQ(deflicker_light_model_exposure(&lamp, p * flickerPeriodUs(lamp), &model), 0);
        EXPECT_GE(model.band_amplitude, 0.0)
            << mains << " Hz, depth " << depth << ", " << p << " flicker periods";
        EXPECT_TRUE(std::isfinite(model.gain_offset)) << mains << " Hz, " << p << " periods";
      }
    }
  }
}

TEST(SensorBanding, FollowsTheRectifiedSinesFirstHarmonicAndVanishesAtWholePeriods) {
  // |sin| = 2/pi - 4/pi * sum cos(2kx) / (4k^2 - 1): the flicker component has amplitude
  // 4/(3 pi) * depth, relative to the mean 1 - depth + 2 depth / pi. A window of length E
  // averages it by |sinc(pi f E)|.
  for (double depth : {0.2, 0.5, 1.0}) {
    const DeflickerLamp lamp{50.0, depth, 0.3};
    const double mean = 1.0 - depth + 2.0 * depth / kPi;
    const double component = 4.0 / (3.0 * kPi) * depth / mean;
    for (double exposure_us : {1.0, 3000.0, 7000.0}) {
      const double x = kPi * 100.0 * exposure_us * 1e-6;
      double amplitude = 0.0;
      ASSERT_EQ(deflicker_sensor_banding(&lamp, exposure_us, &amplitude), 0);
      EXPECT_NEAR(amplitude, component * std::fabs(std::sin(x) / x), 1e-6) << exposure_us;
    }
    double none = 1.0;
    ASSERT_EQ(deflicker_sensor_banding(&lamp, 20000.0, &none), 0);
    EXPECT_LT(none, 1e-9);
  }
}

TEST(LightModel, RefusesLampsAndExposuresOutOfRange) {
  DeflickerLightModel model{7.0, 7.0};
  double amplitude = 7.0;
  const DeflickerLamp good{50.0, 0.5, 0.0};
  const DeflickerLamp bad[] = {{0.0, 0.5, 0.0},      {-50.0, 0.5, 0.0}, {NAN, 0.5, 0.0},
                               {INFINITY, 0.5, 0.0}, {50.0, -0.1, 0.0}, {50.0, 1.1, 0.0},
                               {50.0, NAN, 0.0},     {50.0, 0.5, NAN}};
  for (const DeflickerLamp& lamp : bad) {
    EXPECT_EQ(deflicker_light_model_exposure(&lamp, 1000.0, &model), -1);
    EXPECT_EQ(deflicker_light_model_lamp(&lamp, &model), -1);
    EXPECT_EQ(deflicker_sensor_banding(&lamp, 1000.0, &amplitude), -1);
  }
  for (double exposure : {0.0, -1.0, double{NAN}, double{INFINITY}}) {
    EXPECT_EQ(deflicker_light_model_exposure(&good, exposure, &model), -1) << exposure;
    EXPECT_EQ(deflicker_sensor_banding(&good, exposure, &amplitude), -1) << exposure;
  }
  EXPECT_EQ(deflicker_light_model_exposure(nullptr, 1000.0, &model), -1);
  EXPECT_EQ(deflicker_light_model_exposure(&good, 1000.0, nullptr), -1);
  EXPECT_EQ(deflicker_light_model_lamp(&good, nullptr), -1);
  EXPECT_EQ(deflicker_sensor_banding(&good, 1000.0, nullptr), -1);
  EXPECT_EQ(model.band_amplitude, 7.0);
  EXPECT_EQ(amplitude, 7.0);
}

}  // namespace
