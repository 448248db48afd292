// The detection window worked out before a stream starts: the library's plan for a
// configuration, step for step, at the edges its signal sets, and the first frame that can
// return a result; the built library is the judge.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "deflicker_pipeline.h"
#include "instance_probe.h"
#include "tool_common/stdout_capture.h"

namespace {

// A configuration whose sampling interval is region_height x line_time_us microseconds.
DeflickerConfig configOf(float frame_rate, float resolution_hz, float line_time_us) {
  DeflickerConfig config{};
  config.scale_a.num = 1;
  config.scale_a.den = 1;
  config.scale_b.num = 256;
  config.scale_b.den = 256;
  config.line_time_us = line_time_us;
  config.result_param_count = 2;
  config.frame_rate = frame_rate;
  config.freq_resolution_hz = resolution_hz;
  return config;
}

struct PlanCase {
  const char* name;
  DeflickerConfig config;
  uint32_t region_height;
  uint64_t fft_length;
  uint32_t frames;
  uint32_t samples_per_frame;
  bool fits;
};

std::vector<PlanCase> planCases() {
  return {
      // 30 fps, 2 Hz, a sample every 0.5 ms: 16 frame periods, 1066 samples, an FFT of 2048.
      {"documented example", configOf(30.0f, 2.0f, 125.0f), 4, 2048, 31, 66, true},
      // flicker-sim's default run (384x256 at 30 fps, readout 0.6, grid 64x16).
      {"default run", configOf(30.0f, 2.0f, 78.125f), 4, 2048, 20, 106, true},
      // A resolution coarser than the search bound observes one frame period.
      {"coarse resolution", configOf(30.0f, 20000.0f, 125.0f), 4, 128, 2, 66, true},
      // 0.01 Hz: the observation spans the signal before it is long enough.
      {"fine resolution", configOf(30.0f, 0.01f, 78.125f), 4, 131072, 1229, 106, false},
      // Every grid row of a tall sensor: many samples per frame, a window over the signal.
      {"dense grid", configOf(30.0f, 0.5f, 1.0f), 1, 131072, 4, 33333, false},
      // 129 frame periods of 256 samples: an FFT of 65536, and 256 frames of 256 samples fill the
      // signal exactly.
      {"window of the whole signal", configOf(1.0f, 0.0078f, 3906.25f), 1, 65536, 256, 256, true},
      // One frame period of 40000 samples: the FFT fits, two frames of them do not.
      {"window over the signal", configOf(1.0f, 20000.0f, 25.0f), 1, 65536, 2, 40000, false},
      // A frame rate of 10^8: the observation of half a second takes 5 x 10^7 frame periods, past
      // 2^24 where float(k) no longer counts by one; a search that stopped there would plan an
      // FFT of 16384. No sample falls between two frame starts, so the plan fits.
      {"observation past 2^24 frame periods", configOf(1e8f, 2.0f, 10.0f), 1, 65536, 65535000, 0,
       true},
      // A frame rate of 10^6 on a 64-row frame read out in one frame period (the GStreamer
      // element's default readout): the observation spans the signal after 1024 frame periods,
      // an FFT of 131072 samples.
      {"a million frames per second", configOf(1e6f, 2.0f, 1.0f / 64.0f), 1, 131072, 2048, 64,
       false},
  };
}

DeflickerDetectionWindow windowOf(const PlanCase& c) {
  DeflickerDetectionWindow window;
  EXPECT_EQ(deflicker_detection_window(&c.config, c.region_height, &window), 0);
  return window;
}

TEST(DetectionWindow, PlansAsTheLibraryDoes) {
  for (const PlanCase& c : planCases()) {
    SCOPED_TRACE(c.name);
    const DeflickerDetectionWindow window = windowOf(c);
    EXPECT_EQ(window.fft_length, c.fft_length);
    EXPECT_EQ(window.frames, c.frames);
    EXPECT_EQ(window.samples_per_frame, c.samples_per_frame);
    EXPECT_EQ(window.fits != 0, c.fits);
  }
  DeflickerDetectionWindow window;
  EXPECT_EQ(deflicker_detection_window(nullptr, 1, &window), -1);
  EXPECT_EQ(deflicker_detection_window(&planCases()[0].config, 1, nullptr), -1);
}

// One frame of statistics: 8 rows of one region.
struct Frame {
  std::vector<int32_t> counts = std::vector<int32_t>(8, 1);
  std::vector<int32_t> sums = std::vector<int32_t>(8, 100);
  DeflickerFrameStats stats{};

  Frame(uint32_t region_height, float frame_rate, uint32_t n) {
    stats.regions_per_row = 1;
    stats.row_num = 8;
    stats.counts = counts.data();
    stats.sums = sums.data();
    stats.region_height = region_height;
    stats.exposure_us = 1000;
    stats.frame_id = n;
    stats.timestamp_us = uint64_t(n) * uint64_t(1e6 / frame_rate);
  }
};

// The built library is the judge: a plan that does not fit is refused on the first frame; one
// that fits is the library's plan, to the bit, and (where the window is short enough to run)
// hands its window over on frame M - 1.
TEST(DetectionWindow, AgreesWithTheBuiltLibrary) {
  constexpr uint32_t kFramesRun = 200;
  for (const PlanCase& c : planCases()) {
    SCOPED_TRACE(c.name);
    const DeflickerDetectionWindow window = windowOf(c);
    const tools::StdoutCapture quiet;  // the library's lines
    DeflickerContext* context = nullptr;
    ASSERT_EQ(deflicker_init(&c.config, &context), 0);
    DeflickerGainTable table{};
    const Frame first(c.region_height, c.config.frame_rate, 0);
    const int32_t status = deflicker_process(context, &first.stats, 1, &table);
    const deflicker_probe::TimingPlan plan = deflicker_probe::timingPlan(context);
    EXPECT_EQ(plan.require_frames, window.frames);
    if (!window.fits) {
      EXPECT_EQ(status, -1) << "the library took a plan that does not fit";
      EXPECT_TRUE(plan.pending);
      deflicker_deinit(context);
      continue;
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(plan.fft_N, window.fft_length);
    EXPECT_EQ(plan.dt_in_sec, window.sample_interval_s);
    const uint32_t handOver = window.first_result_frame - 1;
    // Handed over: the window is with the worker, or the worker has already published it.
    const auto handedOver = [context] {
      return deflicker_probe::windowPending(context) || deflicker_probe::published(context).any;
    };
    int handedOverAt = handedOver() ? 0 : -1;
    for (uint32_t n = 1; n <= handOver && n < kFramesRun && handedOverAt < 0; ++n) {
      const Frame next(c.region_height, c.config.frame_rate, n);
      ASSERT_EQ(deflicker_process(context, &next.stats, n + 1, &table), 0);
      if (handedOver()) handedOverAt = static_cast<int>(n);
    }
    if (handOver < kFramesRun) {
      EXPECT_EQ(handedOverAt, static_cast<int>(handOver));
    }
    deflicker_deinit(context);
  }
}

// Frames 0 to M - 2 are accumulated, frame M - 1 hands the window over, frame M's call returns
// the first table from a result; with M of 0 or 1 every frame hands over.
TEST(DetectionWindow, FirstResultComesAfterTheWindowAndItsHandOver) {
  const struct {
    uint32_t min_frames;
    float resolution_hz;
    uint32_t first;
  } cases[] = {
      {2, 2.0f, 20},     // the default run's window of 20 frames
      {50, 2.0f, 50},    // min_frames longer than the window
      {0, 20000.0f, 2},  // one frame period: a window of two frames
      {1, 20000.0f, 2},
  };
  for (const auto& c : cases) {
    DeflickerConfig config = configOf(30.0f, c.resolution_hz, 78.125f);
    config.min_frames = c.min_frames;
    DeflickerDetectionWindow window;
    ASSERT_EQ(deflicker_detection_window(&config, 4, &window), 0);
    EXPECT_EQ(window.first_result_frame, c.first) << c.min_frames << " " << c.resolution_hz;
  }
}

}  // namespace
