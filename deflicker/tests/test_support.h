// Helpers shared by the libdeflicker tests: a configuration with a known timing plan, synthetic
// frame statistics, the shared capture of standard output, and waits that give up instead of
// hanging.
#pragma once

#include <deflicker.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tool_common/stdout_capture.h"

namespace deflicker_test {

// With this region height one statistics row spans 0.5 ms (rows of 10 us, unit scales). At 30
// frames per second and a 2 Hz resolution that plans fft_N 2048, require_frames 31 and 66
// samples per frame period.
constexpr uint32_t kRegionHeight = 50;
constexpr uint32_t kSamplesPerFrame = 66;
constexpr uint64_t kFramePeriodUs = 33333;

inline DeflickerConfig makeConfig(float freq_resolution_hz = 2.0f, uint32_t min_frames = 0) {
  DeflickerConfig config;
  std::memset(&config, 0, sizeof config);
  config.scale_a.num = config.scale_a.den = 1;
  config.scale_b.num = config.scale_b.den = 1;
  config.line_time_us = 10.0f;
  config.result_param_count = 2;
  config.frame_rate = 30.0f;
  config.min_frames = min_frames;
  config.freq_resolution_hz = freq_resolution_hz;
  config.band_amplitude = 0.3f;
  config.gain_offset = 1.0f;
  return config;
}

// One frame's statistics with arrays it owns. Each row has two regions of count 1, so a row's
// mean is exactly the integer given for it.
class Frame {
 public:
  explicit Frame(uint32_t rows, uint32_t region_height = kRegionHeight)
      : counts_(2 * rows, 1), sums_(2 * rows, 0) {
    std::memset(&stats_, 0, sizeof stats_);
    stats_.regions_per_row = 2;
    stats_.row_num = rows;
    stats_.region_height = region_height;
    stats_.exposure_us = 10000;
    stats_.counts = counts_.data();
    stats_.sums = sums_.data();
  }

  void setRowMean(uint32_t row, int32_t mean) {
    sums_[2 * row] = sums_[2 * row + 1] = mean;
    counts_[2 * row] = counts_[2 * row + 1] = 1;
  }
  void setRowTotals(uint32_t row, int32_t count, int32_t sum) {
    counts_[2 * row] = count;
    counts_[2 * row + 1] = 0;
    sums_[2 * row] = sum;
    sums_[2 * row + 1] = 0;
  }
  // Frame `index` of a stream starting at `start_us`: numbered `index`, one period apart.
  void setTiming(uint32_t index, uint64_t start_us = 1000000) {
    stats_.frame_id = index;
    stats_.timestamp_us = start_us + index * kFramePeriodUs;
  }

  DeflickerFrameStats* stats() { return &stats_; }

 private:
  std::vector<int32_t> counts_;
  std::vector<int32_t> sums_;
  DeflickerFrameStats stats_;
};

// Seconds between two statistics rows with kRegionHeight, and between two frames.
constexpr double kSampleIntervalS = 0.0005;
constexpr double kFramePeriodS = 1.0 / 30.0;

// Banding of `hz` as a rolling shutter records it: the row read t seconds after the window's
// first row has the mean offset + amplitude * cos(2 pi hz t + phase), rounded to an integer.
struct Banding {
  double hz;
  double phase;
  double offset = 1000.0;
  double amplitude = 400.0;

  int32_t sampleAt(double t) const {
    return static_cast<int32_t>(
        std::lround(offset + amplitude * std::cos(2.0 * M_PI * hz * t + phase)));
  }
  // Phase of the banding at `t_s` written as the phase at the window's start of a cosine of
  // `reference_hz`: the two cosines agree at t_s.
  double phaseAt(double t_s, double reference_hz) const {
    return phase + 2.0 * M_PI * (hz - reference_hz) * t_s;
  }
  // Frame `slot` of a window: its rows are read from slot frame periods after the window's start.
  void fill(Frame& frame, uint32_t slot) const {
    for (uint32_t r = 0; r < kSamplesPerFrame; ++r) {
      frame.setRowMean(r, sampleAt(slot * kFramePeriodS + r * kSampleIntervalS));
    }
  }
};

inline bool allOnes(const DeflickerGainTable& table) {
  if (table.header[0] != 1 || table.header[1] != 1) return false;
  for (float gain : table.gain) {
    if (gain != 1.0f) return false;
  }
  return true;
}

// Polls `done` every millisecond; false if it is still false after `limit`.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs `work` on a thread of its own; false if it has not returned within `limit` (the thread is
// then abandoned, so a hang fails the test instead of blocking it).
inline bool finishesWithin(std::function<void()> work,
                           std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread runner([work = std::move(work), done] {
    work();
    done->store(true);
  });
  if (!eventually([&] { return done->load(); }, limit)) {
    runner.detach();
    return false;
  }
  runner.join();
  return true;
}

// Threads of this process right now.
inline size_t threadCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// The thread count to compare with later. A thread is started and joined first, so that helper
// threads a runtime starts with the first thread creation (ThreadSanitizer's) exist, and the
// count is taken once it holds still (under an emulator a joined thread lingers briefly).
inline size_t settledThreadCount() {
  std::thread([] {}).join();
  size_t count = threadCount();
  for (int stable = 0; stable < 10; ++stable) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const size_t now = threadCount();
    if (now != count) stable = -1;
    count = now;
  }
  return count;
}

inline bool threadCountBecomes(size_t expected) {
  return eventually([expected] { return threadCount() == expected; }, std::chrono::seconds(5));
}

// Difference of two angles in radians, wrapped into [-pi, pi].
inline double angleDifference(double a, double b) {
  return std::remainder(a - b, 2.0 * M_PI);
}

inline size_t occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

}  // namespace deflicker_test
