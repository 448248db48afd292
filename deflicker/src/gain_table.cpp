// Compensation gain table: the reciprocal of the modelled light level at each row band, capped at
// 2 (no lower bound) and smoothed with a 7-tap moving average. Single precision throughout;
// integer times are unsigned 64-bit and wrap.
#include "gain_table.h"

#include <math.h>

#include "saturate.h"

namespace deflicker {
namespace {

constexpr int kBands = DEFLICKER_GAIN_BANDS;
constexpr float kMicrosecondsPerSecond = 1000000.0f;
constexpr float kInverseBands = 0.0078125f;  // 1/128
// Deliberately the float nearest 6.283e-6, not 2*pi*1e-6: hosts and the committed behaviour
// baseline rely on the tables it gives (the modelled period is 0.003 % long: 10000.3 us at 50 Hz).
constexpr float kRadiansPerMicrosecondHz = 6.283e-6f;
constexpr float kGainCap = 2.0f;
constexpr int kSmoothingRadius = 3;
constexpr float kInverseSmoothingTaps = 0.14285715f;  // nearest float to 1/7

// Microseconds after the analysed window's first frame at which the target frame's first band
// is taken: the statistics' frame start, advanced by whole frame periods to the target frame.
// There is no exposure term: every row mean of the analysed window is light integrated over that
// row's exposure, so the measured phase already carries the exposure delay, and a steady
// exposure delays the target frame's bands by the same amount.
uint64_t gain_time_base(const DeflickerConfig& config, const ResultSnapshot& result,
                        const DeflickerFrameStats& stats, uint32_t target_frame_id) {
  const uint64_t framePeriod =
      saturating_cast<uint64_t>(kMicrosecondsPerSecond / config.frame_rate);
  const uint32_t frameDistance = target_frame_id - stats.frame_id;  // modulo 2^32
  return (stats.timestamp_us - result.ref_timestamp_us) + framePeriod * frameDistance;
}

// Time between the starts of two neighbouring bands, in microseconds.
float band_step(const DeflickerRowScale& scale, float line_time_us) {
  const float num = static_cast<float>(scale.num);
  const float den = static_cast<float>(scale.den);
  return (num / den * den) * (line_time_us * kInverseBands);
}

// The reciprocal of the modelled light at angle theta, capped at 2 (a NaN included).
float raw_band_gain(float theta, const DeflickerConfig& config) {
  const float raw = 1.0f / (fabsf(cosf(theta) * config.band_amplitude) + config.gain_offset);
  return (raw > kGainCap || isnan(raw)) ? kGainCap : raw;
}

float clamped_band(const float* raw, int band) {
  if (band < 0) return raw[0];
  if (band >= kBands) return raw[kBands - 1];
  return raw[band];
}

void smooth_bands(const float* raw, float* gain) {
  for (int r = 0; r < kBands; ++r) {
    float sum = clamped_band(raw, r - kSmoothingRadius);
    for (int j = r - kSmoothingRadius + 1; j <= r + kSmoothingRadius; ++j) {
      sum += clamped_band(raw, j);
    }
    gain[r] = sum * kInverseSmoothingTaps;
  }
}

}  // namespace

void build_gain_table(const DeflickerConfig& config, const ResultSnapshot& result,
                      const DeflickerFrameStats& stats, uint32_t target_frame_id, float* gain) {
  const uint64_t base = gain_time_base(config, result, stats, target_frame_id);
  const float step = band_step(config.scale_b, config.line_time_us);
  const float angularRate = result.mains_hz * kRadiansPerMicrosecondHz;
  const float halfPhase = result.result_params[1] * 0.5f;
  float raw[kBands];
  for (int i = 0; i < kBands; ++i) {
    const uint64_t bandOffset = saturating_cast<uint64_t>(static_cast<float>(i) * step + 0.5f);
    const float bandTime = static_cast<float>(base + bandOffset);
    raw[i] = raw_band_gain(bandTime * angularRate + halfPhase, config);
  }
  smooth_bands(raw, gain);
}

}  // namespace deflicker
