// The configuration the simulated pipeline's stream hands libdeflicker, printed so that an
// integrator can copy it. The stream (deflicker_pipeline) makes it from its settings:
//
//  - line_time_us and frame_rate: the sensor's (the line time from the readout over the rows).
//  - scale_b = {sensor rows per frame, rows of the image the statistics are taken on}: the
//    library's band step is scale_b.num * line_time_us / 128, so num must be the rows that one
//    table of 128 bands covers; the statistics here are taken on the sensor image itself, so the
//    ratio is 1. scale_a = {1, 1}: no further scaling between statistics and sensor rows.
//  - band_amplitude and gain_offset: the library's gain is 1 / (amplitude*|cos| + offset), so
//    amplitude*|cos| + offset is its model of the light relative to the gain-neutral level. They
//    come from the stream's amplitude model: by default fitted to the light a row integrates
//    over the exposure, or from the lamp's shape alone; explicit values win.
//  - freq_resolution_hz, min_frames and result_param_count: the command line's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "deflicker_pipeline.h"
#include "lamp.h"
#include "timestamp_convention.h"

namespace flicker {

// The statistics grid every frame of a run has.
struct StatisticsGrid {
  uint32_t rows = 0;
  uint32_t columns = 0;
  uint32_t region_height = 0;
};

// Where a light-model value came from: "given" on the command line (a value of 0 or more), or
// the amplitude model's name.
const char* valueOrigin(double given, uint32_t amplitude_model);

// One line on where band_amplitude and gain_offset came from, with the other model's values for
// comparison.
std::string lightModelNote(const Lamp& lamp, double exposure_us,
                           const DeflickerStreamSettings& settings);

// Prints the configuration and the fixed fields of every frame's statistics.
void printLibraryConfig(FILE* out, const DeflickerConfig& config, const StatisticsGrid& grid,
                        uint32_t exposure_us, TimestampConvention convention, uint32_t table_target,
                        const std::string& model_note);

}  // namespace flicker
