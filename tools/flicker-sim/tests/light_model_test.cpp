// The light model a careful pipeline hands the library: fitted to the light a row integrates
// over its exposure. It must reduce to the lamp's own shape for a very short exposure, vanish for
// whole flicker periods (nothing reaches the sensor), and never hand the library a negative
// amplitude where the exposure turns the banding over.
#include "light_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace flicker {
namespace {

struct LampCase {
  const char* what;
  Lamp lamp;
};

const LampCase kLamps[] = {
    {"50 Hz mains, half depth", {50.0, 0.5, 0.3}},
    {"60 Hz mains, full depth", {60.0, 1.0, 1.1}},
    {"180 Hz flicker class, shallow", {90.0, 0.2, 0.0}},
};

double flickerPeriodS(const Lamp& lamp) {
  return 1.0 / flickerHz(lamp);
}

TEST(FlickerSimLightModel, VeryShortExposureGivesTheLampOnlyValues) {
  for (const LampCase& c : kLamps) {
    const LightModelShape lamp = lampModelShape(c.lamp);
    const LightModelShape exposure = exposureModelShape(c.lamp, 1e-6);
    EXPECT_NEAR(exposure.amplitude, lamp.amplitude, 2e-3) << c.what;
    EXPECT_NEAR(exposure.offset, lamp.offset, 2e-3) << c.what;
  }
}

TEST(FlickerSimLightModel, WholeFlickerPeriodsLeaveNoBanding) {
  for (const LampCase& c : kLamps) {
    for (int periods : {1, 2, 3}) {
      const double exposure = periods * flickerPeriodS(c.lamp);
      const LightModelShape shape = exposureModelShape(c.lamp, exposure);
      EXPECT_NEAR(shape.amplitude, 0.0, 1e-6) << c.what << ", " << periods << " periods";
      EXPECT_NEAR(shape.offset, 1.0, 1e-6) << c.what;
      EXPECT_FALSE(flickerReachesSensor(c.lamp, exposure)) << c.what;
    }
  }
}

TEST(FlickerSimLightModel, LongerExposureWeakensTheBandingAndKeepsTheMeanAtOne) {
  const Lamp lamp{50.0, 0.5, 0.3};
  double previous = lampModelShape(lamp).amplitude;
  for (double exposure : {0.001, 0.004, 0.006, 0.009}) {
    const LightModelShape shape = exposureModelShape(lamp, exposure);
    EXPECT_LT(shape.amplitude, previous) << exposure;
    EXPECT_GT(shape.amplitude, 0.0) << exposure;
    // Mean of offset + amplitude*|cos| over a period.
    EXPECT_NEAR(shape.offset + shape.amplitude * 2.0 / std::numbers::pi, 1.0, 1e-3) << exposure;
    previous = shape.amplitude;
  }
}

TEST(FlickerSimLightModel, TurnedOverBandingStillGetsAPositiveAmplitude) {
  const Lamp lamp{50.0, 0.8, 0.0};
  const double exposure = 1.5 * flickerPeriodS(lamp);
  const LightModelShape shape = exposureModelShape(lamp, exposure);
  EXPECT_GT(shape.amplitude, 0.01);
  EXPECT_TRUE(flickerReachesSensor(lamp, exposure));
}

TEST(FlickerSimLightModel, SteadyLampReachesNoSensorAndTheModelsDiffer) {
  const Lamp steady{50.0, 0.0, 0.0};
  EXPECT_FALSE(flickerReachesSensor(steady, 0.004));
  EXPECT_NEAR(lightModelShape(steady, 0.004, AmplitudeModel::Exposure).amplitude, 0.0, 1e-9);
  const Lamp lamp{50.0, 0.5, 0.0};
  EXPECT_EQ(lightModelShape(lamp, 0.006, AmplitudeModel::Lamp).amplitude,
            lampModelShape(lamp).amplitude);
  EXPECT_LT(lightModelShape(lamp, 0.006, AmplitudeModel::Exposure).amplitude,
            0.6 * lampModelShape(lamp).amplitude);
}

TEST(FlickerSimLightModel, ModelNamesRoundTrip) {
  for (AmplitudeModel model : {AmplitudeModel::Exposure, AmplitudeModel::Lamp}) {
    EXPECT_EQ(parseAmplitudeModel(amplitudeModelName(model)), model);
  }
  EXPECT_FALSE(parseAmplitudeModel("sun").has_value());
}

}  // namespace
}  // namespace flicker
