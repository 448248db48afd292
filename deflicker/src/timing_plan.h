// The one-time timing plan of an instance: sampling interval of the row signal, FFT length and
// frames per detection window, made from the configuration and a frame's region height (the
// first frame's, or that of the first later frame whose plan fits).
#pragma once

#include <stdint.h>

#include "deflicker.h"

namespace deflicker {

struct TimingPlan {
  float dt_in_sec;                // one sample of the row signal, in seconds
  uint64_t fft_N;                 // may exceed the signal capacity; plan_fits checks it
  uint32_t require_frames;        // frames whose duration covers fft_N - 1 samples
  uint32_t num_data_between_sof;  // samples per frame period
};

// Time spanned by one statistics row, in seconds.
float sampling_interval(const DeflickerConfig& config, uint32_t region_height);

// Shortest whole number of frame periods whose inverse is below the resolution.
float find_observation_time(float frame_rate, float freq_resolution_hz, float dt_in_sec);

// Smallest power of two above the number of samples in the observation time.
uint64_t fft_length(float observation_time, float dt_in_sec);

// Samples per frame period, with their fraction: the distance between two frames in the signal.
float exact_samples_per_frame_period(float dt_in_sec, float frame_rate);

// Whole samples per frame period: the most rows a frame may place into the signal.
uint32_t samples_per_frame_period(float dt_in_sec, float frame_rate);

TimingPlan plan_timing(const DeflickerConfig& config, uint32_t region_height);

// Whether a window of the plan fits into the signal buffers.
bool plan_fits(const TimingPlan& plan);

// Plans with this frame's region height, stores require_frames and commits the plan; prints the
// limit message and returns false (plan still pending) when it does not fit.
bool make_timing_plan(DeflickerContext* ctx, uint32_t region_height);

}  // namespace deflicker
