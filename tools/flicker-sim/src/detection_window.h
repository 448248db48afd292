// The detection window libdeflicker plans on a run's first frame, worked out before the run from
// the configuration the run hands it and the run's statistics grid. The library plans in single
// precision by fixed steps (sampling interval, observation time, FFT length, frames per window)
// and refuses every frame of a plan that does not fit its signal of DEFLICKER_SIGNAL_NUM_MAX
// samples; the same steps here, in the same order and precision, let the tool refuse such a run
// by name before it starts, and tell how many frames pass before the first result can come.
#pragma once

#include <cstdint>

#include "deflicker.h"

namespace flicker {

// Samples the library's signal holds.
inline constexpr uint32_t kSignalSamples = DEFLICKER_SIGNAL_NUM_MAX;

struct DetectionWindow {
  float sample_interval_s = 0.0f;  // one row of the statistics grid in the signal (dt_in_sec)
  float observation_s = 0.0f;      // whole frame periods that give the resolution asked for
  uint64_t fft_length = 0;         // fft_N: a power of two above the samples in the observation
  uint32_t frames = 0;             // require_frames: frames whose rows cover fft_N - 1 samples
  uint32_t samples_per_frame = 0;  // num_data_between_sof: samples from one frame start to the next

  // Samples the window spans, as the library compares them with its signal.
  float spannedSamples() const;
  // Whether the library takes the plan: the FFT and the window fit its signal.
  bool fits() const;
};

// The plan for `config` with statistics rows `region_height` sensor rows high.
DetectionWindow planDetectionWindow(const DeflickerConfig& config, uint32_t region_height);

// The first frame whose call can return a table from a result: with M the window's frames (or
// min_frames, when more), frames 0 to M - 2 are accumulated, frame M - 1 hands the window over,
// and the call of frame M, after the worker's publication, returns the table (frame 1 when M is
// 0 or 1: every frame hands over).
uint32_t firstResultFrame(const DetectionWindow& window, uint32_t min_frames);

}  // namespace flicker
