// The library's timing plan worked out ahead of its first frame, step for step as the library
// makes it (single precision, the same operation order and conversions), so that a stream can
// refuse a configuration whose detection window the library would refuse, naming the setting,
// and know when the first result can come.
#include <math.h>
#include <string.h>

#include "deflicker_pipeline.h"
#include "saturate.h"

namespace deflicker_pipeline {
namespace {

constexpr float kMicrosecond = 1e-6f;
// Resolutions coarser than this take one frame period as the observation time.
constexpr float kResolutionSearchBound = 10000.0f;
constexpr uint64_t kSignalSamples = DEFLICKER_SIGNAL_NUM_MAX;
constexpr float kSignalSamplesAsFloat = static_cast<float>(kSignalSamples);

// The values float(k) takes for k = 1, 2, 3, ... frame periods, indexed in increasing order:
// every whole number below 2^24, then every float from 2^24 on (all whole numbers) up to the
// largest. The library's search stops at the first k whose observation is finer than the
// resolution or spans its signal, and that test holds for every later k, so the first one is
// found by bisection over this index.
constexpr uint32_t kExactPeriodCounts = 1u << 24;
constexpr uint32_t kFirstInexactCountBits = 0x4B800000u;  // 2^24 as a float
constexpr uint32_t kLargestFloatBits = 0x7F7FFFFFu;
constexpr uint32_t kLastPeriodCountIndex =
    kExactPeriodCounts + (kLargestFloatBits - kFirstInexactCountBits);

float period_count_at(uint32_t index) {
  if (index < kExactPeriodCounts) return static_cast<float>(index);
  const uint32_t bits = kFirstInexactCountBits + (index - kExactPeriodCounts);
  float count;
  memcpy(&count, &bits, sizeof count);
  return count;
}

float sampling_interval(const DeflickerConfig& config, uint32_t region_height) {
  float row_span = static_cast<float>(region_height) * config.line_time_us;
  row_span = row_span / static_cast<float>(config.scale_a.den);
  float interval = static_cast<float>(config.scale_a.num) * row_span;
  interval = interval / static_cast<float>(config.scale_b.den);
  return interval * (static_cast<float>(config.scale_b.num) * kMicrosecond);
}

bool spans_signal(float observation, float interval) {
  return !(fabsf(observation / interval) < kSignalSamplesAsFloat);
}

float observation_time(float frame_rate, float resolution_hz, float interval) {
  const float period = 1.0f / frame_rate;
  if (resolution_hz > kResolutionSearchBound) return period;
  const auto ends = [&](uint32_t index) {
    const float observation = period_count_at(index) * period;
    return resolution_hz > 1.0f / observation || spans_signal(observation, interval);
  };
  if (!ends(kLastPeriodCountIndex)) return INFINITY * period;
  uint32_t fails = 0;
  uint32_t ends_at = kLastPeriodCountIndex;
  while (ends_at - fails > 1) {
    const uint32_t middle = fails + (ends_at - fails) / 2;
    if (ends(middle)) {
      ends_at = middle;
    } else {
      fails = middle;
    }
  }
  return period_count_at(ends_at) * period;
}

// The smallest power of two above the samples in the observation (at least 2).
uint64_t fft_length(float observation, float interval) {
  const uint32_t samples = saturate_to<uint32_t>(floorf(observation / interval));
  const uint32_t at_least_one = samples > 1 ? samples : 1;
  uint64_t length = 2;
  for (uint32_t rest = at_least_one / 2; rest != 0; rest >>= 1) length *= 2;
  return length;
}

// With M = max(min_frames, require_frames): frames 0 .. M - 2 fill the window, frame M - 1
// hands it over, and the call of frame M can return the first table from a result (frame 1
// when M is 0 or 1: every frame hands a window over).
uint32_t first_result_frame(uint32_t frames, uint32_t min_frames) {
  const uint32_t window = frames > min_frames ? frames : min_frames;
  return window > 1 ? window : 1;
}

}  // namespace
}  // namespace deflicker_pipeline

extern "C" int deflicker_detection_window(const DeflickerConfig* config, uint32_t region_height,
                                          DeflickerDetectionWindow* window) {
  using namespace deflicker_pipeline;
  if (config == nullptr || window == nullptr) return -1;
  DeflickerDetectionWindow plan;
  memset(&plan, 0, sizeof plan);
  plan.sample_interval_s = sampling_interval(*config, region_height);
  plan.observation_s =
      observation_time(config->frame_rate, config->freq_resolution_hz, plan.sample_interval_s);
  plan.fft_length = fft_length(plan.observation_s, plan.sample_interval_s);
  plan.frames = saturate_to<uint32_t>(
      ceilf(config->frame_rate * plan.sample_interval_s * static_cast<float>(plan.fft_length - 1)));
  plan.samples_per_frame =
      saturate_to<uint32_t>(1.0f / (plan.sample_interval_s * config->frame_rate));
  const float spanned =
      static_cast<float>(plan.samples_per_frame) * static_cast<float>(plan.frames);
  plan.fits = plan.fft_length <= kSignalSamples && spanned <= kSignalSamplesAsFloat ? 1 : 0;
  plan.first_result_frame = first_result_frame(plan.frames, config->min_frames);
  *window = plan;
  return 0;
}
