// Where the simulated pipeline takes band_amplitude and gain_offset from: the light model of
// deflicker_pipeline, offset + amplitude * |cos| with mean 1 over a flicker period.
//
//  - exposure (the default): fitted to the light a row records, the lamp integrated over the
//    exposure window, as a careful pipeline does.
//  - lamp: the lamp's own shape. It ignores that a row integrates the light over its exposure,
//    so it overstates the banding the sensor sees, the more the longer the exposure.
#pragma once

#include <cstdint>

#include "lamp.h"

namespace flicker {

// The name of a DeflickerAmplitudeModel, as the stream's setting names its choices.
const char* amplitudeModelName(uint32_t model);

// The fits of deflicker_pipeline for a lamp the scenario has already checked.
DeflickerLightModel lampModelShape(const Lamp& lamp);
DeflickerLightModel exposureModelShape(const Lamp& lamp, double exposure_us);
DeflickerLightModel lightModelShape(const Lamp& lamp, double exposure_us, uint32_t model);

// Amplitude, relative to the mean, of the flicker-frequency component of the light that a row
// integrates over the exposure: the banding that reaches the sensor before any noise.
double sensorBandingAmplitude(const Lamp& lamp, double exposure_us);

// Below one step of a 10-bit sensor relative to its level (-60 dB): no banding reaches the
// sensor, as with a steady lamp or an exposure of whole flicker periods.
inline constexpr double kNoFlickerAmplitude = 1e-3;

bool flickerReachesSensor(const Lamp& lamp, double exposure_us);

}  // namespace flicker
