// The timing plan's numbers, including the edges where single-precision rounding decides the
// observation time, and the limit that keeps a window inside the signal buffers.
#include "timing_plan.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"

namespace {

using deflicker::TimingPlan;
using deflicker_test::makeConfig;

TEST(TimingPlan, ThirtyFramesTwoHertzAndHalfMillisecondRows) {
  const TimingPlan plan = deflicker::plan_timing(makeConfig(2.0f), deflicker_test::kRegionHeight);
  EXPECT_EQ(plan.dt_in_sec, 0.0005f);
  EXPECT_EQ(plan.fft_N, 2048u);
  EXPECT_EQ(plan.require_frames, 31u);
  EXPECT_EQ(plan.num_data_between_sof, 66u);
  EXPECT_TRUE(deflicker::plan_fits(plan));
}

TEST(TimingPlan, SamplingIntervalAppliesBothScaleRatios) {
  DeflickerConfig config = makeConfig();
  config.scale_a.num = 3;
  config.scale_a.den = 2;
  config.scale_b.num = 4;
  config.scale_b.den = 5;
  // 50 rows x 10 us x 3/2 x 4/5 = 600 us.
  EXPECT_FLOAT_EQ(deflicker::sampling_interval(config, 50), 0.0006f);
}

uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct IntervalCase {
  const char* name;
  float line_time_us;
  uint32_t region_height;
  uint32_t scale_a_num;
  uint32_t scale_a_den;
  uint32_t scale_b_num;
  uint32_t scale_b_den;
  uint32_t dt_bits;  // the single-precision interval, bit for bit
};

// Intervals at the edge of single precision: each product and quotient rounded to float, the
// last step (scale_b.num x 1e-6) included, lands one ulp below what the same steps give when the
// last one is computed wider. A sweep of line times 1-100 us and region heights 1-512 with unit
// scales finds 1579 such pairs of 51200 (3.1 %). The intervals of the other cases here are not
// among them, so only these rows tell a wider last step from the right one.
const IntervalCase kSingleUlpIntervals[] = {
    {"line_10us_height_30", 10.0f, 30, 1, 1, 1, 1, 0x399d4951},         // 0.000299999985
    {"line_10us_height_146", 10.0f, 146, 1, 1, 1, 1, 0x3abf5d78},       // 0.00145999994
    {"scaled_line_10us_height_57", 10.0f, 57, 3, 2, 4, 5, 0x3a334e76},  // 0.00068399997
    {"line_14.8us_height_55", 14.8f, 55, 1, 1, 1, 1, 0x3a55629d},       // 0.00081399997
};

TEST(TimingPlan, SamplingIntervalIsSinglePrecisionToTheLastBit) {
  for (const IntervalCase& c : kSingleUlpIntervals) {
    SCOPED_TRACE(c.name);
    DeflickerConfig config = makeConfig();
    config.line_time_us = c.line_time_us;
    config.scale_a.num = c.scale_a_num;
    config.scale_a.den = c.scale_a_den;
    config.scale_b.num = c.scale_b_num;
    config.scale_b.den = c.scale_b_den;
    const uint32_t interval = bitsOf(deflicker::sampling_interval(config, c.region_height));
    const uint32_t planned = bitsOf(deflicker::plan_timing(config, c.region_height).dt_in_sec);
    EXPECT_EQ(interval, c.dt_bits) << std::hex << "0x" << interval << " for 0x" << c.dt_bits;
    EXPECT_EQ(planned, c.dt_bits) << std::hex << "0x" << planned << " for 0x" << c.dt_bits;
  }
}

struct ResolutionCase {
  const char* name;
  float freq_resolution_hz;
  float observation_time;
  uint64_t fft_N;
  uint32_t require_frames;
};

// At 30 frames per second a frame period rounds up in single precision, so k periods can already
// resolve a resolution that k periods resolve only in exact arithmetic (10 Hz: 3 periods, not 4),
// while 3 Hz still needs 11 periods; a resolution above 10000 Hz takes one period.
const ResolutionCase kResolutionCases[] = {
    {"two_hertz", 2.0f, 16.0f * (1.0f / 30.0f), 2048, 31},
    {"ten_hertz_divides_frame_rate", 10.0f, 3.0f * (1.0f / 30.0f), 256, 4},
    {"three_hertz_divides_frame_rate", 3.0f, 11.0f * (1.0f / 30.0f), 1024, 16},
    {"above_search_bound", 20000.0f, 1.0f / 30.0f, 128, 2},
};

TEST(TimingPlan, ObservationTimeAndFftLengthPerResolution) {
  for (const ResolutionCase& c : kResolutionCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deflicker::find_observation_time(30.0f, c.freq_resolution_hz, 0.0005f),
              c.observation_time);
    const TimingPlan plan =
        deflicker::plan_timing(makeConfig(c.freq_resolution_hz), deflicker_test::kRegionHeight);
    EXPECT_EQ(plan.fft_N, c.fft_N);
    EXPECT_EQ(plan.require_frames, c.require_frames);
  }
}

TEST(TimingPlan, FftLengthIsThePowerOfTwoAboveTheSampleCount) {
  const struct {
    float observation_time;
    uint64_t fft_N;
  } cases[] = {{1000.0f, 1024}, {1024.0f, 2048}, {1023.9f, 1024}, {2.0f, 4},
               {1.0f, 2},       {0.5f, 2},       {-3.0f, 2},      {65535.0f, 65536}};
  for (const auto& c : cases) {
    EXPECT_EQ(deflicker::fft_length(c.observation_time, 1.0f), c.fft_N) << c.observation_time;
  }
}

TEST(TimingPlan, WindowLimitIsInclusiveAndCoversTheFftLength) {
  const struct {
    TimingPlan plan;
    bool fits;
  } cases[] = {
      {{0.0005f, 65536, 1024, 64}, true},    // exactly 65536 samples
      {{0.0005f, 65536, 1025, 64}, false},   // one frame more
      {{0.0005f, 131072, 65536, 1}, false},  // product within the limit, FFT beyond the buffers
      {{0.1f, 131072, 393216, 0}, false},    // no sample per frame period
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deflicker::plan_fits(c.plan), c.fits)
        << c.plan.fft_N << " " << c.plan.require_frames << " " << c.plan.num_data_between_sof;
  }
}

// A resolution far below anything a window can hold ends the search once the observation spans
// the signal capacity, and the plan then fails instead of searching practically forever.
TEST(TimingPlan, TinyResolutionEndsTheSearchAndDoesNotFit) {
  const TimingPlan plan = deflicker::plan_timing(makeConfig(1e-9f), deflicker_test::kRegionHeight);
  EXPECT_GT(plan.fft_N, 65536u);
  EXPECT_FALSE(deflicker::plan_fits(plan));
}

}  // namespace
