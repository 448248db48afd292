// Where the simulated pipeline takes its light model from: the exposure fit or the lamp's shape,
// chosen by name (the fits themselves are deflicker_pipeline's and tested there).
#include "light_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace flicker {
namespace {

TEST(FlickerSimLightModel, SteadyLampReachesNoSensorAndTheModelsDiffer) {
  const Lamp steady{50.0, 0.0, 0.0};
  EXPECT_FALSE(flickerReachesSensor(steady, 4000.0));
  EXPECT_NEAR(lightModelShape(steady, 4000.0, AmplitudeModel::Exposure).band_amplitude, 0.0, 1e-9);
  const Lamp lamp{50.0, 0.5, 0.0};
  EXPECT_TRUE(flickerReachesSensor(lamp, 6000.0));
  EXPECT_FALSE(flickerReachesSensor(lamp, 10000.0));
  EXPECT_EQ(lightModelShape(lamp, 6000.0, AmplitudeModel::LampShape).band_amplitude,
            lampModelShape(lamp).band_amplitude);
  EXPECT_LT(lightModelShape(lamp, 6000.0, AmplitudeModel::Exposure).band_amplitude,
            0.6 * lampModelShape(lamp).band_amplitude);
}

TEST(FlickerSimLightModel, ModelNamesRoundTrip) {
  for (AmplitudeModel model : {AmplitudeModel::Exposure, AmplitudeModel::LampShape}) {
    EXPECT_EQ(parseAmplitudeModel(amplitudeModelName(model)), model);
  }
  EXPECT_FALSE(parseAmplitudeModel("sun").has_value());
}

}  // namespace
}  // namespace flicker
