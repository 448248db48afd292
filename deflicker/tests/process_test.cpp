// The per-frame path with the test in the worker's place: window gating and hand-over, the
// plan's retry, and the published result reaching the table with the right arguments.
#include <deflicker.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "context.h"
#include "gain_table.h"
#include "instance_probe.h"
#include "test_support.h"

namespace {

using deflicker_probe::Result;
using deflicker_test::Frame;
using deflicker_test::makeConfig;

// The table the gain synthesis makes of this result for the target frame.
std::array<float, 128> expectedGains(const DeflickerConfig& config, const Result& result,
                                     const DeflickerFrameStats& stats, uint32_t target_frame_id) {
  deflicker::ResultSnapshot snapshot = {};
  snapshot.mains_hz = result.mains_hz;
  snapshot.result_params[1] = result.phase;
  snapshot.ref_timestamp_us = result.ref_timestamp_us;
  std::array<float, 128> gains;
  deflicker::build_gain_table(config, snapshot, stats, target_frame_id, gains.data());
  return gains;
}

// A context as deflicker_init leaves it, but without a worker: nothing answers a hand-over
// until the test publishes a result itself.
class PerFramePath : public ::testing::Test {
 protected:
  void TearDown() override {
    if (ctx_ == nullptr) return;
    pthread_cond_destroy(&ctx_->result_cond);
    pthread_cond_destroy(&ctx_->request_cond);
    pthread_cond_destroy(&ctx_->started_cond);
    pthread_mutex_destroy(&ctx_->mutex);
    std::free(ctx_);
  }

  void create(const DeflickerConfig& config) {
    ctx_ = static_cast<DeflickerContext*>(std::calloc(1, sizeof(DeflickerContext)));
    ASSERT_NE(ctx_, nullptr);
    ctx_->config = config;
    pthread_mutex_init(&ctx_->mutex, nullptr);
    pthread_cond_init(&ctx_->started_cond, nullptr);
    pthread_cond_init(&ctx_->request_cond, nullptr);
    pthread_cond_init(&ctx_->result_cond, nullptr);
    ctx_->plan_pending = 1;
    ctx_->no_result = 1;
  }

  int32_t process(uint32_t index, uint32_t region_height = deflicker_test::kRegionHeight) {
    Frame frame(66, region_height);
    for (uint32_t r = 0; r < 66; ++r) frame.setRowMean(r, static_cast<int32_t>(index + 1));
    frame.setTiming(index);
    return deflicker_process(ctx_, frame.stats(), index + 1, &table_);
  }

  // What the worker does at the end of a window that found a result.
  void publish(const Result& result) {
    deflicker_probe::publishResult(ctx_, result);
    ctx_->accumulating = 1;
    ctx_->window_pending = 0;
  }

  DeflickerContext* ctx_ = nullptr;
  DeflickerGainTable table_;
};

// 20 Hz at 30 fps plans fft_N 256 and 4 frames; with min_frames 5 a window holds 4 frames.
TEST_F(PerFramePath, WindowOfFiveHoldsFourFramesAndWaitsForThePublication) {
  create(makeConfig(20.0f, 5));
  ASSERT_EQ(process(0), 0);
  EXPECT_EQ(ctx_->fft_N, 256u);
  EXPECT_EQ(ctx_->require_frames, 4u);
  EXPECT_EQ(ctx_->plan_pending, 0);
  EXPECT_TRUE(deflicker_test::allOnes(table_));
  for (uint32_t i = 1; i < 4; ++i) ASSERT_EQ(process(i), 0);
  EXPECT_EQ(ctx_->frame_count, 4u);
  EXPECT_EQ(ctx_->frames_stitched, 4);
  EXPECT_EQ(ctx_->signal[200], 4.0f);  // 66.67 samples per period: frame 3 starts at 200
  EXPECT_EQ(ctx_->signal[266], 4.0f);  // and holds until the next slot at 267
  EXPECT_EQ(ctx_->window_pending, 0);

  ASSERT_EQ(process(4), 0);  // the hand-over
  EXPECT_EQ(ctx_->frame_count, 0u);
  EXPECT_EQ(ctx_->frames_stitched, 0);
  EXPECT_EQ(ctx_->accumulating, 0);
  EXPECT_EQ(ctx_->window_pending, 1);
  EXPECT_EQ(ctx_->signal[267], 0.0f);

  for (uint32_t i = 5; i < 12; ++i) ASSERT_EQ(process(i), 0);
  EXPECT_EQ(ctx_->frame_count, 0u);
  EXPECT_EQ(ctx_->signal[0], 1.0f);
  EXPECT_TRUE(deflicker_test::allOnes(table_));

  std::memset(ctx_->signal, 0, sizeof ctx_->signal);
  publish({50.0f, 0.25f, 1000000});
  ASSERT_EQ(process(12), 0);
  EXPECT_EQ(ctx_->frame_count, 1u);
  EXPECT_EQ(ctx_->signal[0], 13.0f);
  EXPECT_EQ(ctx_->accum_start_us, 1000000u + 12 * deflicker_test::kFramePeriodUs);
  EXPECT_FALSE(deflicker_test::allOnes(table_));
}

// 100 Hz with 5 ms rows plans fft_N 4 and one frame: every frame hands over.
TEST_F(PerFramePath, WindowOfOneHandsOverEveryFrame) {
  create(makeConfig(100.0f, 0));
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(process(i, 1000), 0);
    EXPECT_EQ(ctx_->require_frames, 1u);
    EXPECT_EQ(ctx_->window_pending, 1);
    EXPECT_EQ(ctx_->frame_count, 0u);
    EXPECT_EQ(ctx_->signal[0], 0.0f);
    publish({50.0f, 0.0f, 0});
  }
}

TEST_F(PerFramePath, FailedPlanLeavesEverythingButRequiredFramesAndIsRetried) {
  create(makeConfig(2.0f));
  std::memset(&table_, 0x5a, sizeof table_);
  const DeflickerGainTable untouched = table_;
  {
    tools::StdoutCapture out;
    EXPECT_EQ(process(0, 1), -1);  // 0.01 ms rows: 3333 samples x 20 frames
    EXPECT_EQ(out.text(), "(num_data_between_sof * require_frames) > DEFLICKER_SIGNAL_NUM_MAX\n");
  }
  EXPECT_EQ(std::memcmp(&table_, &untouched, sizeof table_), 0);
  EXPECT_EQ(ctx_->plan_pending, 1);
  EXPECT_EQ(ctx_->require_frames, 20u);
  EXPECT_EQ(ctx_->fft_N, 0u);
  EXPECT_EQ(ctx_->accumulating, 0);
  EXPECT_EQ(ctx_->frame_count, 0u);

  ASSERT_EQ(process(1), 0);
  EXPECT_EQ(ctx_->plan_pending, 0);
  EXPECT_EQ(ctx_->fft_N, 2048u);
  EXPECT_EQ(ctx_->require_frames, 31u);
  EXPECT_EQ(ctx_->frame_count, 1u);
}

// The table is built from the snapshot of the published result and the frame's own timing, for
// the frame target_frame_id - frame_id periods ahead (modulo 2^32).
TEST_F(PerFramePath, PublishedResultReachesTheTableForTheTargetFrame) {
  DeflickerConfig config = makeConfig(2.0f);
  config.scale_b.num = 3;
  config.scale_b.den = 2;
  config.band_amplitude = 0.6f;
  config.gain_offset = 0.9f;
  create(config);
  ASSERT_EQ(process(0), 0);
  const Result result{60.0f, -0.7f, 900000};
  publish(result);

  const uint32_t frameIds[] = {40, 0xFFFFFFF0u};
  for (uint32_t frameId : frameIds) {
    for (uint32_t distance : {0u, 3u}) {
      Frame frame(66);
      frame.setTiming(7);
      frame.stats()->frame_id = frameId;
      frame.stats()->exposure_us = 8000;
      ASSERT_EQ(deflicker_process(ctx_, frame.stats(), frameId + distance, &table_), 0);
      const std::array<float, 128> expected =
          expectedGains(config, result, *frame.stats(), frameId + distance);
      EXPECT_EQ(table_.header[0], 1u);
      EXPECT_EQ(table_.header[1], 1u);
      EXPECT_EQ(std::memcmp(table_.gain, expected.data(), sizeof table_.gain), 0)
          << frameId << " + " << distance;
    }
  }
}

// Only entry 1 of the published results is used; a count outside 2 to 4 neither reads nor writes
// beyond the four entries a frame copies, and below 2 the phase is not copied at all.
TEST_F(PerFramePath, ResultParamCountBoundsTheCopy) {
  const struct {
    uint32_t count;
    float phase;
  } cases[] = {{2, 1.5f}, {4, 1.5f}, {1000, 1.5f}, {1, 0.0f}, {0, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    DeflickerConfig config = makeConfig(2.0f);
    config.result_param_count = c.count;
    TearDown();
    create(config);
    ASSERT_EQ(process(0), 0);
    publish({50.0f, 1.5f, 1000000});
    ASSERT_EQ(process(1), 0);
    Frame frame(66);  // the statistics' timing of process(1)
    frame.setTiming(1);
    const std::array<float, 128> expected =
        expectedGains(config, {50.0f, c.phase, 1000000}, *frame.stats(), 2);
    EXPECT_EQ(std::memcmp(table_.gain, expected.data(), sizeof table_.gain), 0);
  }
}

}  // namespace
