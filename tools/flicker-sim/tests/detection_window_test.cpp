// The detection window worked out before a run: the library's plan for a configuration, step for
// step, at the edges its signal sets, and the first frame that can return a result.
#include "detection_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tool_common/deflicker_entries.h"
#include "tool_common/stdout_capture.h"
#include "tool_common/worker_publication.h"

namespace flicker {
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
  };
}

TEST(DetectionWindow, PlansAsTheLibraryDoes) {
  for (const PlanCase& c : planCases()) {
    SCOPED_TRACE(c.name);
    const DetectionWindow window = planDetectionWindow(c.config, c.region_height);
    EXPECT_EQ(window.fft_length, c.fft_length);
    EXPECT_EQ(window.frames, c.frames);
    EXPECT_EQ(window.samples_per_frame, c.samples_per_frame);
    EXPECT_EQ(window.fits(), c.fits);
  }
}

// The built library is the judge: a plan that does not fit is refused on the first frame, and one
// that fits hands its window over on frame M - 1.
TEST(DetectionWindow, AgreesWithTheBuiltLibrary) {
  ASSERT_TRUE(tools::workerSignalsVisible());
  const tools::DeflickerLibrary library(DEFLICKER_LIBRARY);
  const tools::DeflickerEntries& entries = library.entries();
  for (const PlanCase& c : planCases()) {
    SCOPED_TRACE(c.name);
    const DetectionWindow window = planDetectionWindow(c.config, c.region_height);
    const uint32_t handOver = std::max(window.frames, 1u) - 1;
    const tools::StdoutCapture quiet;  // the library's lines
    DeflickerContext* context = nullptr;
    ASSERT_EQ(entries.init(&c.config, &context), 0);
    std::vector<int32_t> counts(8, 1);
    std::vector<int32_t> sums(8, 100);
    DeflickerFrameStats stats{};
    stats.regions_per_row = 1;
    stats.row_num = 8;
    stats.counts = counts.data();
    stats.sums = sums.data();
    stats.region_height = c.region_height;
    stats.exposure_us = 1000;
    int handedOverAt = -1;
    for (uint32_t frame = 0; frame <= handOver + 1 && handedOverAt < 0; ++frame) {
      stats.frame_id = frame;
      stats.timestamp_us = uint64_t(frame) * uint64_t(1e6 / c.config.frame_rate);
      DeflickerGainTable table{};
      const tools::PublicationWatch watch;
      const int32_t status = entries.process(context, &stats, frame + 1, &table);
      if (!window.fits()) {
        EXPECT_EQ(status, -1) << "the library took a plan that does not fit";
        break;
      }
      ASSERT_EQ(status, 0) << "frame " << frame;
      if (watch.handedOver()) handedOverAt = static_cast<int>(frame);
    }
    if (window.fits()) {
      EXPECT_EQ(handedOverAt, static_cast<int>(handOver));
    }
    entries.deinit(context);
  }
}

// The signal holds 65536 samples: a window of exactly that many fits, one more does not.
TEST(DetectionWindow, FitsUpToTheSignalExactly) {
  DetectionWindow window;
  window.fft_length = 65536;
  window.samples_per_frame = 256;
  window.frames = 256;
  EXPECT_TRUE(window.fits());
  window.frames = 257;
  EXPECT_FALSE(window.fits());
  window.frames = 1;
  window.fft_length = 131072;
  EXPECT_FALSE(window.fits());
}

// Frames 0 to M - 2 are accumulated, frame M - 1 hands the window over, frame M's call returns
// the first table from a result; with M of 0 or 1 every frame hands over.
TEST(DetectionWindow, FirstResultComesAfterTheWindowAndItsHandOver) {
  DetectionWindow window;
  window.frames = 20;
  EXPECT_EQ(firstResultFrame(window, 2), 20u);
  EXPECT_EQ(firstResultFrame(window, 50), 50u);
  window.frames = 0;
  EXPECT_EQ(firstResultFrame(window, 0), 1u);
  EXPECT_EQ(firstResultFrame(window, 1), 1u);
}

}  // namespace
}  // namespace flicker
