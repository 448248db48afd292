// The input layout of the deflicker fuzz target: one configuration record, then frame records,
// each carrying the seed its statistics grid grows from. Shared by the fuzz target and the
// behaviour recorder, which replays the committed seeds.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "deflicker.h"

namespace fuzz {

constexpr int kDeflickerMaxFrames = 100;
constexpr uint32_t kRowNumRange = 1024;        // beyond the 512-row limit too
constexpr uint32_t kRegionsPerRowRange = 129;  // up to 128 regions per row

// Configuration fields as the input gives them; the caller's reserved bytes carry a pattern.
struct ConfigRecord {
  uint32_t scale_a_num;
  uint32_t scale_a_den;
  uint32_t scale_b_num;
  uint32_t scale_b_den;
  float line_time_us;
  uint32_t result_param_count;
  float frame_rate;
  uint32_t min_frames;
  float freq_resolution_hz;
  float band_amplitude;
  float gain_offset;
};

enum FrameAction : uint8_t {
  kWaitForDetection = 1 << 0,  // after the frame, wait for the pending window's publication
  kEndInstance = 1 << 1,       // deinit right after the frame
  kSameFrameTarget = 1 << 2,   // ask for the table of the statistics' own frame
};

struct FrameRecord {
  uint64_t timestamp_us;
  uint32_t frame_id;
  uint32_t exposure_us;
  uint32_t target_frame_id;
  uint32_t region_height;
  uint32_t value_seed;
  uint16_t row_num;
  uint16_t regions_per_row;
  uint8_t action;
  uint8_t counts_style;
  uint8_t sums_style;
};

inline DeflickerConfig makeConfig(const ConfigRecord& record) {
  DeflickerConfig config;
  std::memset(&config, 0x5A, sizeof config);
  config.scale_a.num = record.scale_a_num;
  config.scale_a.den = record.scale_a_den;
  config.scale_b.num = record.scale_b_num;
  config.scale_b.den = record.scale_b_den;
  config.line_time_us = record.line_time_us;
  config.result_param_count = record.result_param_count;
  config.frame_rate = record.frame_rate;
  config.min_frames = record.min_frames;
  config.freq_resolution_hz = record.freq_resolution_hz;
  config.band_amplitude = record.band_amplitude;
  config.gain_offset = record.gain_offset;
  return config;
}

// The statistics record of a frame (its grid arrays still to be attached); the other bytes
// carry a pattern.
inline DeflickerFrameStats makeStats(const FrameRecord& frame) {
  DeflickerFrameStats stats;
  std::memset(&stats, 0x3C, sizeof stats);
  stats.timestamp_us = frame.timestamp_us;
  stats.frame_id = frame.frame_id;
  stats.exposure_us = frame.exposure_us;
  stats.region_height = frame.region_height;
  stats.row_num = frame.row_num % kRowNumRange;
  stats.regions_per_row = frame.regions_per_row % kRegionsPerRowRange;
  return stats;
}

inline uint32_t targetFrame(const FrameRecord& frame) {
  return (frame.action & kSameFrameTarget) ? frame.frame_id : frame.target_frame_id;
}

inline uint32_t nextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Region counts: any 32-bit value, a realistic pixel count, one constant for all, or none.
inline int32_t regionCount(uint8_t style, uint32_t& state, uint32_t seed) {
  switch (style % 4) {
    case 0:
      return static_cast<int32_t>(nextRandom(state));
    case 1:
      return static_cast<int32_t>(nextRandom(state) % 4096 + 1);
    case 2:
      return static_cast<int32_t>(seed);
    default:
      return 0;
  }
}

// Region sums: any 32-bit value, the count times a brightness banded along the rows, one
// constant, or small values.
inline int32_t regionSum(uint8_t style, uint32_t& state, uint32_t seed, int32_t count,
                         uint32_t row) {
  switch (style % 4) {
    case 0:
      return static_cast<int32_t>(nextRandom(state));
    case 1: {
      const uint32_t period = seed % 61 + 3;
      const int32_t level = 128 + static_cast<int32_t>(64.0 * std::sin(6.283185307 * row / period));
      return static_cast<int32_t>(static_cast<int64_t>(count) * level % 2147483647);
    }
    case 2:
      return static_cast<int32_t>(seed);
    default:
      return static_cast<int32_t>(nextRandom(state) % 512);
  }
}

// Fills the rows * columns counts and sums of a frame's grid.
inline void fillGrid(const FrameRecord& frame, uint32_t rows, uint32_t columns, int32_t* counts,
                     int32_t* sums) {
  const std::size_t cells = static_cast<std::size_t>(rows) * columns;
  uint32_t state = frame.value_seed | 1u;
  for (std::size_t i = 0; i < cells; ++i) {
    counts[i] = regionCount(frame.counts_style, state, frame.value_seed);
    sums[i] = regionSum(frame.sums_style, state, frame.value_seed, counts[i],
                        static_cast<uint32_t>(i / columns));
  }
}

}  // namespace fuzz
