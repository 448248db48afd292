// Derivation and printout of the library configuration.
#include "library_config.h"

#include "formatted.h"

namespace flicker {

namespace {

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
  return "?";
}

}  // namespace

const char* valueOrigin(const std::optional<float>& given, AmplitudeModel model) {
  return given ? "given" : amplitudeModelName(model);
}

std::string lightModelNote(const Lamp& lamp, double exposure_us, const LibrarySettings& settings) {
  const DeflickerLightModel exposure = exposureModelShape(lamp, exposure_us);
  const DeflickerLightModel lampOnly = lampModelShape(lamp);
  return formatted(
      "band_amplitude from %s, gain_offset from %s (--amplitude-model %s); fitted to "
      "the light a row integrates over the %.0f us exposure: %.4f, %.4f; from the lamp "
      "alone: %.4f, %.4f",
      valueOrigin(settings.band_amplitude, settings.amplitude_model),
      valueOrigin(settings.gain_offset, settings.amplitude_model),
      amplitudeModelName(settings.amplitude_model), exposure_us, exposure.band_amplitude,
      exposure.gain_offset, lampOnly.band_amplitude, lampOnly.gain_offset);
}

DeflickerConfig makeDeflickerConfig(const SensorTiming& timing, double frame_rate,
                                    double exposure_us, const Lamp& lamp,
                                    const LibrarySettings& settings) {
  const DeflickerLightModel shape = lightModelShape(lamp, exposure_us, settings.amplitude_model);
  const DeflickerSensorTiming sensor{frame_rate, timing.line_time_s * 1e6, 0.0,
                                     static_cast<uint32_t>(timing.rows), 0};
  DeflickerConfig config{};
  deflicker_config_from_timing(&sensor, &shape, &config);
  config.result_param_count = settings.result_param_count;
  config.min_frames = settings.min_frames;
  config.freq_resolution_hz = settings.freq_resolution_hz;
  if (settings.band_amplitude) config.band_amplitude = *settings.band_amplitude;
  if (settings.gain_offset) config.gain_offset = *settings.gain_offset;
  return config;
}

void printLibraryConfig(FILE* out, const DeflickerConfig& config, const StatisticsGrid& grid,
                        uint32_t exposure_us, TimestampConvention convention,
                        const std::string& modelNote) {
  std::fprintf(out, "DeflickerConfig handed to deflicker_init:\n");
  std::fprintf(out, "  scale_a.num = %u, scale_a.den = %u\n", config.scale_a.num,
               config.scale_a.den);
  std::fprintf(out, "  scale_b.num = %u, scale_b.den = %u   (sensor rows / statistics rows)\n",
               config.scale_b.num, config.scale_b.den);
  std::fprintf(out, "  line_time_us = %.9g\n", static_cast<double>(config.line_time_us));
  std::fprintf(out, "  frame_rate = %.9g\n", static_cast<double>(config.frame_rate));
  std::fprintf(out, "  result_param_count = %u\n", config.result_param_count);
  std::fprintf(out, "  min_frames = %u\n", config.min_frames);
  std::fprintf(out, "  freq_resolution_hz = %.9g\n",
               static_cast<double>(config.freq_resolution_hz));
  std::fprintf(out, "  band_amplitude = %.9g\n", static_cast<double>(config.band_amplitude));
  std::fprintf(out, "  gain_offset = %.9g\n", static_cast<double>(config.gain_offset));
  std::fprintf(out, "  (%s)\n", modelNote.c_str());
  std::fprintf(out, "DeflickerFrameStats of every frame:\n");
  std::fprintf(out, "  row_num = %u, regions_per_row = %u, region_height = %u, exposure_us = %u\n",
               grid.rows, grid.columns, grid.region_height, exposure_us);
  std::fprintf(out, "  timestamp_us = %s [%s]\n", timestampMeaning(convention),
               timestampConventionName(convention));
  std::fprintf(out, "  target_frame_id = frame_id + 1 (the table is applied to the next frame)\n");
}

}  // namespace flicker
