// A DeflickerConfig from the sensor's timing: what the library needs to know of the stream, the
// light model's two values, and the detection settings at their usual values.
#include <math.h>
#include <string.h>

#include "deflicker_pipeline.h"

namespace {

constexpr float kUsualResolutionHz = 2.0f;
constexpr uint32_t kUsualMinFrames = 2;
constexpr uint32_t kUsualResultParams = 2;
// A readout may take the whole frame period, up to rounding in the caller's arithmetic.
constexpr double kReadoutSlack = 1.000001;

DeflickerRowScale row_scale(uint32_t num, uint32_t den) {
  DeflickerRowScale scale;
  memset(&scale, 0, sizeof scale);
  scale.num = num;
  scale.den = den;
  return scale;
}

bool finite_float(double value) {
  return isfinite(static_cast<float>(value));
}

// The line time in microseconds, or 0 when the timing does not give a usable one.
double line_time_of(const DeflickerSensorTiming& timing) {
  const double line = timing.line_time_us > 0.0
                          ? timing.line_time_us
                          : timing.readout_us / static_cast<double>(timing.sensor_rows);
  if (!(line > 0.0) || !finite_float(line)) return 0.0;
  const double frame_us = 1e6 / timing.frame_rate;
  return line * timing.sensor_rows <= frame_us * kReadoutSlack ? line : 0.0;
}

}  // namespace

extern "C" int deflicker_config_from_timing(const DeflickerSensorTiming* timing,
                                            const DeflickerLightModel* model,
                                            DeflickerConfig* config) {
  if (timing == nullptr || model == nullptr || config == nullptr) return -1;
  if (!(timing->frame_rate > 0.0) || !finite_float(timing->frame_rate)) return -1;
  if (timing->sensor_rows == 0 || !isfinite(timing->line_time_us) ||
      !isfinite(timing->readout_us)) {
    return -1;
  }
  if (!finite_float(model->band_amplitude) || !finite_float(model->gain_offset)) return -1;
  const double line_time_us = line_time_of(*timing);
  if (line_time_us == 0.0) return -1;
  const uint32_t statistics_rows =
      timing->statistics_rows != 0 ? timing->statistics_rows : timing->sensor_rows;
  memset(config, 0, sizeof *config);
  config->scale_a = row_scale(1, 1);
  config->scale_b = row_scale(timing->sensor_rows, statistics_rows);
  config->line_time_us = static_cast<float>(line_time_us);
  config->result_param_count = kUsualResultParams;
  config->frame_rate = static_cast<float>(timing->frame_rate);
  config->min_frames = kUsualMinFrames;
  config->freq_resolution_hz = kUsualResolutionHz;
  config->band_amplitude = static_cast<float>(model->band_amplitude);
  config->gain_offset = static_cast<float>(model->gain_offset);
  return 0;
}
