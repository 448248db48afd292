// Derivation and printout of the library configuration.
#include "library_config.h"

namespace flicker {

namespace {

// Value-initialises the struct first, so any field of DeflickerRowScale other than num and den is
// zero.
DeflickerRowScale rowScale(uint32_t num, uint32_t den) {
  DeflickerRowScale scale{};
  scale.num = num;
  scale.den = den;
  return scale;
}

// Plain-English reading of each timestamp convention for the printout, shown next to the
// convention's own name.
const char* timestampMeaning(TimestampConvention convention) {
  switch (convention) {
    case TimestampConvention::ReadoutStart:
      return "start of readout of the first row (end of its exposure)";
    case TimestampConvention::ExposureStart:
      return "start of exposure of the first row";
    case TimestampConvention::MidExposure:
      return "middle of the first row's exposure";
    case TimestampConvention::ReadoutEnd:
      return "end of readout of the last row";
  }
  // Reached only for a value outside the four enumerators, such as an integer cast to the enum.
  return "?";
}

}  // namespace

// Divides both terms by the lamp's mean light so that the model averages 1: at depth 0.5 the mean
// is 0.5 + 1/pi ≈ 0.818, giving amplitude ≈ 0.611 and offset ≈ 0.611; at depth 0 it gives
// amplitude 0 and offset 1.
LightModelShape lampModelShape(const Lamp& lamp) {
  const double mean = lampMeanLight(lamp);
  return LightModelShape{static_cast<float>(lamp.depth / mean),
                         static_cast<float>((1.0 - lamp.depth) / mean)};
}

DeflickerConfig makeDeflickerConfig(const SensorTiming& timing, double frame_rate, const Lamp& lamp,
                                    const LibrarySettings& settings) {
  const LightModelShape shape = lampModelShape(lamp);
  const auto rows = static_cast<uint32_t>(timing.rows);
  DeflickerConfig config{};
  config.scale_a = rowScale(1, 1);
  // Both halves are the sensor's row count: with 1080 rows and a 10 µs line, the library's band
  // step is 1080 * 10 / 128 ≈ 84.4 µs.
  config.scale_b = rowScale(rows, rows);
  // The timing holds seconds and the library takes microseconds: 14.8e-6 s becomes 14.8.
  config.line_time_us = static_cast<float>(timing.line_time_s * 1e6);
  config.result_param_count = settings.result_param_count;
  config.frame_rate = static_cast<float>(frame_rate);
  config.min_frames = settings.min_frames;
  config.freq_resolution_hz = settings.freq_resolution_hz;
  // An explicit setting overrides the lamp-derived value, each of the two independently.
  config.band_amplitude = settings.band_amplitude.value_or(shape.amplitude);
  config.gain_offset = settings.gain_offset.value_or(shape.offset);
  return config;
}

void printLibraryConfig(FILE* out, const DeflickerConfig& config, const RegionStats& grid,
                        uint32_t exposure_us, TimestampConvention convention) {
  std::fprintf(out, "DeflickerConfig handed to deflicker_init:\n");
  std::fprintf(out, "  scale_a.num = %u, scale_a.den = %u\n", config.scale_a.num,
               config.scale_a.den);
  std::fprintf(out, "  scale_b.num = %u, scale_b.den = %u   (sensor rows / statistics rows)\n",
               config.scale_b.num, config.scale_b.den);
  // %.9g gives a float enough significant digits to read back as the same value.
  std::fprintf(out, "  line_time_us = %.9g\n", static_cast<double>(config.line_time_us));
  std::fprintf(out, "  frame_rate = %.9g\n", static_cast<double>(config.frame_rate));
  std::fprintf(out, "  result_param_count = %u\n", config.result_param_count);
  std::fprintf(out, "  min_frames = %u\n", config.min_frames);
  std::fprintf(out, "  freq_resolution_hz = %.9g\n",
               static_cast<double>(config.freq_resolution_hz));
  std::fprintf(out, "  band_amplitude = %.9g\n", static_cast<double>(config.band_amplitude));
  std::fprintf(out, "  gain_offset = %.9g\n", static_cast<double>(config.gain_offset));
  std::fprintf(out, "DeflickerFrameStats of every frame:\n");
  std::fprintf(out, "  row_num = %u, regions_per_row = %u, region_height = %u, exposure_us = %u\n",
               grid.rows, grid.columns, grid.region_height, exposure_us);
  std::fprintf(out, "  timestamp_us = %s [%s]\n", timestampMeaning(convention),
               timestampConventionName(convention));
  std::fprintf(out, "  target_frame_id = frame_id + 1 (the table is applied to the next frame)\n");
}

}  // namespace flicker
