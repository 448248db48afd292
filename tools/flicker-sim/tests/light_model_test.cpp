// Where the simulated pipeline takes its light model from: the exposure fit or the lamp's shape,
// named as the stream's amplitude-model setting names them (the fits themselves are
// deflicker_pipeline's and tested there).
#include "light_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace flicker {
namespace {

TEST(FlickerSimLightModel, SteadyLampReachesNoSensorAndTheModelsDiffer) {
  const Lamp steady{50.0, 0.0, 0.0};
  EXPECT_FALSE(flickerReachesSensor(steady, 4000.0));
  EXPECT_NEAR(lightModelShape(steady, 4000.0, DEFLICKER_AMPLITUDE_EXPOSURE).band_amplitude, 0.0,
              1e-9);
  const Lamp lamp{50.0, 0.5, 0.0};
  EXPECT_TRUE(flickerReachesSensor(lamp, 6000.0));
  EXPECT_FALSE(flickerReachesSensor(lamp, 10000.0));
  EXPECT_EQ(lightModelShape(lamp, 6000.0, DEFLICKER_AMPLITUDE_LAMP).band_amplitude,
            lampModelShape(lamp).band_amplitude);
  EXPECT_LT(lightModelShape(lamp, 6000.0, DEFLICKER_AMPLITUDE_EXPOSURE).band_amplitude,
            0.6 * lampModelShape(lamp).band_amplitude);
}

TEST(FlickerSimLightModel, ModelsAreNamedAsTheStreamNamesThem) {
  EXPECT_STREQ(amplitudeModelName(DEFLICKER_AMPLITUDE_EXPOSURE), "exposure");
  EXPECT_STREQ(amplitudeModelName(DEFLICKER_AMPLITUDE_LAMP), "lamp");
  EXPECT_STREQ(amplitudeModelName(7), "?");
}

}  // namespace
}  // namespace flicker
