// The timing plan: turns the configuration and a frame's region height into the sampling
// interval, the FFT length and the frames per window. The operation order and the
// single-precision roundings decide the results at the edges, so they are kept as they are.
#include "timing_plan.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "context.h"
#include "saturate.h"

namespace deflicker {
namespace {

constexpr float kMicrosecond = 1e-6f;
// Resolutions coarser than this take one frame period as the observation time.
constexpr float kResolutionSearchBound = 10000.0f;
constexpr float kSignalCapacitySamples = 65536.0f;

// Once the observation time spans the signal capacity in samples the plan can no longer fit,
// and for a sampling interval that is not a positive number the FFT length does not depend on
// it: searching on would only take practically forever for a tiny resolution.
bool spans_signal_capacity(float observation_time, float dt_in_sec) {
  return !(fabsf(observation_time / dt_in_sec) < kSignalCapacitySamples);
}

// The search for the observation time steps k = 1, 2, 3, ... frame periods with k converted to
// float. Its end test holds for every k after the first one that passes (float products and
// quotients round monotonically), so the first passing k is found by bisection: stepping one
// period at a time takes practically forever for a tiny resolution or a huge frame rate. The
// bisection runs over the distinct values float(k) takes, indexed in increasing order: every
// integer below 2^24, then every float from 2^24 on (all whole numbers) up to the largest.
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

}  // namespace

float sampling_interval(const DeflickerConfig& config, uint32_t region_height) {
  float rowSpan = static_cast<float>(region_height) * config.line_time_us;
  rowSpan = rowSpan / static_cast<float>(config.scale_a.den);
  float interval = static_cast<float>(config.scale_a.num) * rowSpan;
  interval = interval / static_cast<float>(config.scale_b.den);
  return interval * (static_cast<float>(config.scale_b.num) * kMicrosecond);
}

float find_observation_time(float frame_rate, float freq_resolution_hz, float dt_in_sec) {
  const float framePeriod = 1.0f / frame_rate;
  if (freq_resolution_hz > kResolutionSearchBound) return framePeriod;
  const auto ends = [&](uint32_t index) {
    const float observation = period_count_at(index) * framePeriod;
    return freq_resolution_hz > 1.0f / observation || spans_signal_capacity(observation, dt_in_sec);
  };
  // Past the largest finite count the observation is infinite and 1 / T = 0 ends any search.
  if (!ends(kLastPeriodCountIndex)) return INFINITY * framePeriod;
  uint32_t fails = 0;  // below the first count: no count tried yet
  uint32_t endsAt = kLastPeriodCountIndex;
  while (endsAt - fails > 1) {
    const uint32_t middle = fails + (endsAt - fails) / 2;
    if (ends(middle)) {
      endsAt = middle;
    } else {
      fails = middle;
    }
  }
  return period_count_at(endsAt) * framePeriod;
}

uint64_t fft_length(float observation_time, float dt_in_sec) {
  const uint32_t samples = saturating_cast<uint32_t>(floorf(observation_time / dt_in_sec));
  const uint32_t atLeastOne = samples > 1 ? samples : 1;
  uint64_t length = 2;
  for (uint32_t rest = atLeastOne / 2; rest != 0; rest >>= 1) length *= 2;
  return length;
}

float exact_samples_per_frame_period(float dt_in_sec, float frame_rate) {
  return 1.0f / (dt_in_sec * frame_rate);
}

uint32_t samples_per_frame_period(float dt_in_sec, float frame_rate) {
  return saturating_cast<uint32_t>(exact_samples_per_frame_period(dt_in_sec, frame_rate));
}

TimingPlan plan_timing(const DeflickerConfig& config, uint32_t region_height) {
  TimingPlan plan;
  plan.dt_in_sec = sampling_interval(config, region_height);
  const float observation =
      find_observation_time(config.frame_rate, config.freq_resolution_hz, plan.dt_in_sec);
  plan.fft_N = fft_length(observation, plan.dt_in_sec);
  plan.require_frames = saturating_cast<uint32_t>(
      ceilf(config.frame_rate * plan.dt_in_sec * static_cast<float>(plan.fft_N - 1)));
  plan.num_data_between_sof = samples_per_frame_period(plan.dt_in_sec, config.frame_rate);
  return plan;
}

bool plan_fits(const TimingPlan& plan) {
  const float windowSamples =
      static_cast<float>(plan.num_data_between_sof) * static_cast<float>(plan.require_frames);
  return plan.fft_N <= kSignalCapacity && windowSamples <= kSignalCapacitySamples;
}

// require_frames is stored on every attempt, before the limit check and outside the lock, so a
// failed attempt leaves its value behind; only the commit, under mutex, completes the plan.
bool make_timing_plan(DeflickerContext* ctx, uint32_t region_height) {
  const TimingPlan plan = plan_timing(ctx->config, region_height);
  ctx->require_frames = plan.require_frames;
  if (!plan_fits(plan)) {
    puts("(num_data_between_sof * require_frames) > DEFLICKER_SIGNAL_NUM_MAX");
    return false;
  }
  lock_instance(ctx);
  ctx->fft_N = static_cast<uint32_t>(plan.fft_N);
  ctx->dt_in_sec = plan.dt_in_sec;
  ctx->plan_pending = 0;
  ctx->accumulating = 1;
  unlock_instance(ctx);
  return true;
}

}  // namespace deflicker
