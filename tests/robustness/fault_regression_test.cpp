// Regression tests for faults the fuzzers and stress tests found, each through the library's
// own interface and bounded in time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "deflicker.h"
#include "flicker_scene.h"
#include "watchdog.h"

namespace {

using std::chrono::seconds;

struct ObservationSearchCase {
  const char* name;
  float frame_rate;
  float freq_resolution_hz;
  float line_time_us;
  int32_t expected_result;
};

// The search for the observation time steps one frame period at a time until the resolution is
// reached. For a huge frame rate or an infinite sampling interval with a tiny resolution that
// takes more than 2^64 steps: the first frame hung the caller's thread.
const ObservationSearchCase kObservationSearchCases[] = {
    // 1/T below 0.01 Hz needs 1.6e28 frame periods of 1.6e-27 s; the window cannot fit.
    {"huge_frame_rate", 6.1e26f, 0.01f, robustness::kLineTimeUs, -1},
    // With an infinite row time any observation gives a 2-point FFT, which fits.
    {"infinite_sampling_interval", 30.0f, 1e-20f, INFINITY, 0},
};

class ObservationSearch : public testing::TestWithParam<ObservationSearchCase> {};

TEST_P(ObservationSearch, FirstFrameReturnsInTime) {
  const ObservationSearchCase& c = GetParam();
  DeflickerConfig config = robustness::flickerConfig(c.freq_resolution_hz);
  config.frame_rate = c.frame_rate;
  config.line_time_us = c.line_time_us;
  DeflickerContext* ctx = nullptr;
  ASSERT_EQ(deflicker_init(&config, &ctx), 0);
  robustness::FlickerScene scene(100.0f, 8, 4);
  DeflickerGainTable table{};
  {
    Watchdog watchdog("the timing plan of the first frame", seconds(60));
    EXPECT_EQ(deflicker_process(ctx, &scene.frame(0), 1, &table), c.expected_result);
  }
  if (c.expected_result == 0) {
    for (float gain : table.gain) EXPECT_EQ(gain, 1.0f);
  }
  EXPECT_EQ(deflicker_deinit(ctx), 0);
}

INSTANTIATE_TEST_SUITE_P(FaultRegression, ObservationSearch,
                         testing::ValuesIn(kObservationSearchCases),
                         [](const testing::TestParamInfo<ObservationSearchCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
