// Derivation and printout of the library configuration.
#include "library_config.h"

#include "formatted.h"
#include "light_model.h"

namespace flicker {

namespace {

const char* timestampMeaning(TimestampConvention convention) {
  // Text shown next to the convention's name in the printout. Values outside the enumerators print
  // "?".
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

const char* valueOrigin(double given, uint32_t amplitude_model) {
  // A non-negative value counts as given. A negative one is filled by the amplitude model, so the
  // model's name is printed as its origin.
  return given >= 0.0 ? "given" : amplitudeModelName(amplitude_model);
}

std::string lightModelNote(const Lamp& lamp, double exposure_us,
                           const DeflickerStreamSettings& settings) {
  // Two fits are set side by side: the lamp's light integrated over the exposure, and the lamp
  // alone. They show how far the exposure changes band_amplitude and gain_offset.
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

void printLibraryConfig(FILE* out, const DeflickerConfig& config, const StatisticsGrid& grid,
                        uint32_t exposure_us, TimestampConvention convention, uint32_t table_target,
                        const std::string& modelNote) {
  std::fprintf(out, "DeflickerConfig handed to deflicker_init:\n");
  std::fprintf(out, "  scale_a.num = %u, scale_a.den = %u\n", config.scale_a.num,
               config.scale_a.den);
  std::fprintf(out, "  scale_b.num = %u, scale_b.den = %u   (sensor rows / statistics rows)\n",
               config.scale_b.num, config.scale_b.den);
  // Float fields are widened to double and printed with nine significant digits. That is enough to
  // give back the exact float that was handed to deflicker_init.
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
  // Any value other than DEFLICKER_TABLE_NEXT_FRAME is printed as applying the table to the same
  // frame.
  if (table_target == DEFLICKER_TABLE_NEXT_FRAME) {
    std::fprintf(out,
                 "  target_frame_id = frame_id + 1 (the table is applied to the next frame)\n");
  } else {
    std::fprintf(out, "  target_frame_id = frame_id (the table is applied to the same frame)\n");
  }
}

}  // namespace flicker
