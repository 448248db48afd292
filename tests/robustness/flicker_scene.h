// Statistics of a rolling-shutter camera under a flickering lamp, and the configurations the
// reliability tests run libdeflicker with. Each row of regions is exposed dt after the previous
// one; its brightness follows |cos(2*pi*mains*t)|, so the banding is at twice the mains frequency.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "deflicker.h"

namespace robustness {

constexpr double kPi = 3.14159265358979323846;
constexpr float kFrameRate = 30.0f;
constexpr float kLineTimeUs = 10.0f;
constexpr uint32_t kRegionHeight = 50;  // 0.5 ms per statistics row
// The frames start 66 rows of 0.5 ms apart: the whole samples the library gives one frame period
// at 30 fps, so the stitched row signal follows the lamp without a phase slip between frames.
constexpr uint64_t kFrameStartSpacingUs = 33000;

// 30 fps, 0.5 ms per statistics row, the given resolution: 2 Hz gives 2048-point windows of 30
// frames, 20 Hz 256-point windows of 3 frames.
inline DeflickerConfig flickerConfig(float freq_resolution_hz) {
  DeflickerConfig config;
  std::memset(&config, 0, sizeof config);
  config.scale_a.num = config.scale_a.den = 1;
  config.scale_b.num = config.scale_b.den = 1;
  config.line_time_us = kLineTimeUs;
  config.result_param_count = 2;
  config.frame_rate = kFrameRate;
  config.freq_resolution_hz = freq_resolution_hz;
  config.band_amplitude = 0.2f;
  config.gain_offset = 1.0f;
  return config;
}

// The statistics of one camera under one lamp, frame after frame; the arrays live as long as
// the scene and are rewritten for every frame.
class FlickerScene {
 public:
  FlickerScene(float mains_hz, uint32_t rows, uint32_t regions_per_row,
               uint32_t region_height = kRegionHeight, float line_time_us = kLineTimeUs)
      : mains_hz_(mains_hz),
        row_seconds_(region_height * static_cast<double>(line_time_us) * 1e-6),
        region_height_(region_height),
        rows_(rows),
        columns_(regions_per_row),
        counts_(rows * regions_per_row, 1024),
        sums_(rows * regions_per_row, 0) {}

  const DeflickerFrameStats& frame(uint32_t index) {
    std::memset(&stats_, 0, sizeof stats_);
    stats_.timestamp_us = 1000000 + index * kFrameStartSpacingUs;
    stats_.frame_id = index;
    stats_.exposure_us = 4000;
    stats_.regions_per_row = columns_;
    stats_.row_num = rows_;
    stats_.region_height = region_height_;
    for (uint32_t r = 0; r < rows_; ++r) {
      const double t = static_cast<double>(stats_.timestamp_us) * 1e-6 + r * row_seconds_;
      const double light = 0.7 + 0.3 * std::fabs(std::cos(2.0 * kPi * mains_hz_ * t));
      for (uint32_t c = 0; c < columns_; ++c) {
        sums_[r * columns_ + c] = static_cast<int32_t>(1024 * 200 * light);
      }
    }
    stats_.counts = counts_.data();
    stats_.sums = sums_.data();
    return stats_;
  }

 private:
  double mains_hz_;
  double row_seconds_;
  uint32_t region_height_;
  uint32_t rows_;
  uint32_t columns_;
  std::vector<int32_t> counts_;
  std::vector<int32_t> sums_;
  DeflickerFrameStats stats_{};
};

}  // namespace robustness
