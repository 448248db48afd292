// The light model the library's gains invert: relative light = offset + amplitude * |cos|, with
// mean 1 over a flicker period. A pipeline chooses band_amplitude and gain_offset; this file says
// how a careful one does it.
//
//  - Lamp only: the lamp's own shape, (1 - d) + d * |sin| divided by its mean. It ignores that a
//    row integrates the light over its exposure, so it overstates the banding the sensor sees,
//    the more the longer the exposure.
//  - Exposure: the shape a row actually records. Each row integrates the lamp over its exposure
//    window; that moving average of the lamp over one flicker period is fitted, least squares,
//    with offset + amplitude * |cos| aligned on the window's centre (the average of a symmetric
//    pulse over a window is symmetric about the window's centre, so the alignment is exact). A
//    very short exposure gives the lamp-only values; an exposure of whole flicker periods gives
//    amplitude 0 and offset 1: no banding reaches the sensor, and the gains stay 1.
#pragma once

#include <optional>
#include <string_view>

#include "lamp.h"

namespace flicker {

enum class AmplitudeModel { Exposure, Lamp };

const char* amplitudeModelName(AmplitudeModel model);
std::optional<AmplitudeModel> parseAmplitudeModel(std::string_view name);

struct LightModelShape {
  double amplitude = 0.0;
  double offset = 0.0;
};

LightModelShape lampModelShape(const Lamp& lamp);

LightModelShape exposureModelShape(const Lamp& lamp, double exposure_s);

LightModelShape lightModelShape(const Lamp& lamp, double exposure_s, AmplitudeModel model);

// Amplitude, relative to the mean, of the flicker-frequency component of the light that a row
// integrates over the exposure: the banding that reaches the sensor before any noise.
double sensorBandingAmplitude(const Lamp& lamp, double exposure_s);

// Below one step of a 10-bit sensor relative to its level (-60 dB): no banding reaches the
// sensor, as with a steady lamp or an exposure of whole flicker periods.
inline constexpr double kNoFlickerAmplitude = 1e-3;

bool flickerReachesSensor(const Lamp& lamp, double exposure_s);

}  // namespace flicker
