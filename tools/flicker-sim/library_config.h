// The configuration the simulated pipeline hands libdeflicker, derived from the simulated sensor
// and lamp, and printed so that an integrator can copy it.
//
//  - line_time_us and frame_rate: the sensor's.
//  - scale_b = {sensor rows per frame, rows of the image the statistics are taken on}: the
//    library's band step is scale_b.num * line_time_us / 128, so num must be the rows that one
//    table of 128 bands covers; the statistics here are taken on the sensor image itself, so the
//    ratio is 1. scale_a = {1, 1}: no further scaling between statistics and sensor rows.
//  - band_amplitude and gain_offset: the library's gain is 1 / (amplitude*|cos| + offset), so
//    amplitude*|cos| + offset is its model of the light relative to the gain-neutral level. The
//    lamp gives (1 - d) + d*|sin| with mean (1 - d) + 2d/pi; dividing by that mean makes the
//    model's mean 1: amplitude = d / mean, offset = (1 - d) / mean. This is the lamp's own shape;
//    the smoothing by the exposure window is not folded in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "deflicker.h"
#include "lamp.h"
#include "region_stats.h"
#include "rolling_shutter.h"
#include "timestamp_convention.h"

namespace flicker {

struct LibrarySettings {
  float freq_resolution_hz = 2.0f;
  uint32_t min_frames = 2;
  uint32_t result_param_count = 2;
  std::optional<float> band_amplitude;  // default: from the lamp
  std::optional<float> gain_offset;     // default: from the lamp
};

struct LightModelShape {
  float amplitude = 0.0f;
  float offset = 0.0f;
};

LightModelShape lampModelShape(const Lamp& lamp);

DeflickerConfig makeDeflickerConfig(const SensorTiming& timing, double frame_rate, const Lamp& lamp,
                                    const LibrarySettings& settings);

// Prints the configuration and the fixed fields of every frame's statistics.
void printLibraryConfig(FILE* out, const DeflickerConfig& config, const RegionStats& grid,
                        uint32_t exposure_us, TimestampConvention convention);

}  // namespace flicker
