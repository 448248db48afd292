// The light model's names and the module's fits, for lamps and exposures the scenario checks
// before any run (a value the module refuses is NaN here).
#include "light_model.h"

#include <cmath>

namespace flicker {

namespace {

constexpr DeflickerLightModel kNoModel{NAN, NAN};

}  // namespace

const char* amplitudeModelName(uint32_t model) {
  const DeflickerSettingInfo* setting = deflicker_stream_setting_named("amplitude-model");
  return model < setting->choice_count ? setting->choices[model].name : "?";
}

DeflickerLightModel lampModelShape(const Lamp& lamp) {
  DeflickerLightModel shape;
  return deflicker_light_model_lamp(&lamp, &shape) == 0 ? shape : kNoModel;
}

DeflickerLightModel exposureModelShape(const Lamp& lamp, double exposure_us) {
  DeflickerLightModel shape;
  return deflicker_light_model_exposure(&lamp, exposure_us, &shape) == 0 ? shape : kNoModel;
}

DeflickerLightModel lightModelShape(const Lamp& lamp, double exposure_us, uint32_t model) {
  return model == DEFLICKER_AMPLITUDE_LAMP ? lampModelShape(lamp)
                                           : exposureModelShape(lamp, exposure_us);
}

double sensorBandingAmplitude(const Lamp& lamp, double exposure_us) {
  double amplitude;
  return deflicker_sensor_banding(&lamp, exposure_us, &amplitude) == 0 ? amplitude : NAN;
}

bool flickerReachesSensor(const Lamp& lamp, double exposure_us) {
  return sensorBandingAmplitude(lamp, exposure_us) >= kNoFlickerAmplitude;
}

}  // namespace flicker
