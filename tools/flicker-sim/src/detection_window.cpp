// The library's timing plan, worked out beforehand.
#include "detection_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace flicker {

namespace {

constexpr float kMicrosecond = 1e-6f;
// Resolutions coarser than this take one frame period as the observation.
constexpr float kResolutionSearchBound = 10000.0f;
constexpr float kSignalSamplesAsFloat = static_cast<float>(kSignalSamples);
// Past this many frame periods float(k) no longer steps by one; no plan that fits gets there.
constexpr uint32_t kMostPeriods = 1u << 24;

// Truncation toward zero into a u32, saturating at both ends (NaN gives 0), as the library
// converts.
uint32_t saturatingU32(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

float sampleInterval(const DeflickerConfig& config, uint32_t region_height) {
  float interval = static_cast<float>(region_height) * config.line_time_us;
  interval = interval / static_cast<float>(config.scale_a.den);
  interval = static_cast<float>(config.scale_a.num) * interval;
  interval = interval / static_cast<float>(config.scale_b.den);
  return interval * (static_cast<float>(config.scale_b.num) * kMicrosecond);
}

// The shortest whole number of frame periods whose inverse is below the resolution. The search
// stops early once the observation spans the signal: from there on no plan fits.
float observationTime(float frame_rate, float resolution_hz, float interval) {
  const float period = 1.0f / frame_rate;
  if (resolution_hz > kResolutionSearchBound) return period;
  float observation = period;
  for (uint32_t periods = 1; periods <= kMostPeriods; ++periods) {
    observation = static_cast<float>(periods) * period;
    if (resolution_hz > 1.0f / observation) break;
    if (!(std::fabs(observation / interval) < kSignalSamplesAsFloat)) break;
  }
  return observation;
}

// The smallest power of two above the samples in the observation (at least 2).
uint64_t fftLength(float observation, float interval) {
  const uint32_t samples = std::max<uint32_t>(saturatingU32(std::floor(observation / interval)), 1);
  uint64_t length = 2;
  for (uint32_t rest = samples / 2; rest != 0; rest >>= 1) length *= 2;
  return length;
}

}  // namespace

float DetectionWindow::spannedSamples() const {
  return static_cast<float>(samples_per_frame) * static_cast<float>(frames);
}

bool DetectionWindow::fits() const {
  return fft_length <= kSignalSamples && spannedSamples() <= kSignalSamplesAsFloat;
}

DetectionWindow planDetectionWindow(const DeflickerConfig& config, uint32_t region_height) {
  DetectionWindow window;
  window.sample_interval_s = sampleInterval(config, region_height);
  window.observation_s =
      observationTime(config.frame_rate, config.freq_resolution_hz, window.sample_interval_s);
  window.fft_length = fftLength(window.observation_s, window.sample_interval_s);
  window.frames = saturatingU32(std::ceil(config.frame_rate * window.sample_interval_s *
                                          static_cast<float>(window.fft_length - 1)));
  window.samples_per_frame = saturatingU32(1.0f / (window.sample_interval_s * config.frame_rate));
  return window;
}

uint32_t firstResultFrame(const DetectionWindow& window, uint32_t min_frames) {
  return std::max({window.frames, min_frames, 1u});
}

}  // namespace flicker
