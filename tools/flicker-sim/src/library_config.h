// The configuration the simulated pipeline hands libdeflicker, filled by deflicker_pipeline from
// the simulated sensor's timing and the light model, and printed so that an integrator can copy
// it.
//
//  - line_time_us and frame_rate: the sensor's.
//  - scale_b = {sensor rows per frame, rows of the image the statistics are taken on}: the
//    library's band step is scale_b.num * line_time_us / 128, so num must be the rows that one
//    table of 128 bands covers; the statistics here are taken on the sensor image itself, so the
//    ratio is 1. scale_a = {1, 1}: no further scaling between statistics and sensor rows.
//  - band_amplitude and gain_offset: the library's gain is 1 / (amplitude*|cos| + offset), so
//    amplitude*|cos| + offset is its model of the light relative to the gain-neutral level. They
//    come from the light model of light_model.h: by default fitted to the light a row integrates
//    over the exposure, or from the lamp's shape alone; explicit values win.
//  - freq_resolution_hz, min_frames and result_param_count: the command line's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "deflicker.h"
#include "lamp.h"
#include "light_model.h"
#include "rolling_shutter.h"
#include "timestamp_convention.h"

namespace flicker {

// The command line's settings of the library (their defaults are the options').
struct LibrarySettings {
  float freq_resolution_hz = 0.0f;
  uint32_t min_frames = 0;
  uint32_t result_param_count = 0;
  AmplitudeModel amplitude_model = AmplitudeModel::Exposure;
  std::optional<float> band_amplitude;  // default: from the amplitude model
  std::optional<float> gain_offset;     // default: from the amplitude model
};

// The statistics grid every frame of a run has.
struct StatisticsGrid {
  uint32_t rows = 0;
  uint32_t columns = 0;
  uint32_t region_height = 0;
};

DeflickerConfig makeDeflickerConfig(const SensorTiming& timing, double frame_rate,
                                    double exposure_us, const Lamp& lamp,
                                    const LibrarySettings& settings);

// Where a light-model value came from: "given" on the command line, or the model's name.
const char* valueOrigin(const std::optional<float>& given, AmplitudeModel model);

// One line on where band_amplitude and gain_offset came from, with the other model's values for
// comparison.
std::string lightModelNote(const Lamp& lamp, double exposure_us, const LibrarySettings& settings);

// Prints the configuration and the fixed fields of every frame's statistics.
void printLibraryConfig(FILE* out, const DeflickerConfig& config, const StatisticsGrid& grid,
                        uint32_t exposure_us, TimestampConvention convention,
                        const std::string& model_note);

}  // namespace flicker
