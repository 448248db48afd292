// Stitching of row means into the window's signal: slots, held and interpolated gaps, frames that
// are not placed, and the row means of degenerate statistics.
#include "accumulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "context.h"
#include "test_support.h"

namespace {

using deflicker_test::Frame;

// A zero-filled context whose timing gives `slot` samples per frame period.
class Accumulation : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = static_cast<DeflickerContext*>(std::calloc(1, sizeof(DeflickerContext)));
    ASSERT_NE(ctx_, nullptr);
    useSlotOfFiveSamples();
  }
  void TearDown() override { std::free(ctx_); }

  // 1 / (0.0390625 s x 5 fps) = 5.12 samples per frame period.
  void useSlotOfFiveSamples() {
    ctx_->dt_in_sec = 0.0390625f;
    ctx_->config.frame_rate = 5.0f;
  }
  // 1 / (0.0005 s x 30 fps) = 66.7 samples per frame period.
  void useSlotOfSixtySixSamples() {
    ctx_->dt_in_sec = 0.0005f;
    ctx_->config.frame_rate = 30.0f;
  }

  void accumulate(const std::vector<int32_t>& means, uint64_t timestamp_us = 0) {
    Frame frame(static_cast<uint32_t>(means.size()));
    for (uint32_t r = 0; r < means.size(); ++r) frame.setRowMean(r, means[r]);
    frame.stats()->timestamp_us = timestamp_us;
    deflicker::accumulate_frame(ctx_, frame.stats());
  }

  std::vector<float> signalStart(size_t count) const {
    return std::vector<float>(ctx_->signal, ctx_->signal + count);
  }

  DeflickerContext* ctx_ = nullptr;
};

TEST_F(Accumulation, FirstFrameHoldsItsLastRowMeanAcrossTheGap) {
  accumulate({1, 2, 3}, 500);
  EXPECT_EQ(signalStart(6), (std::vector<float>{1, 2, 3, 3, 3, 0}));
  EXPECT_EQ(ctx_->frames_stitched, 1);
  EXPECT_EQ(ctx_->frame_count, 1u);
  EXPECT_EQ(ctx_->accum_start_us, 500u);
  EXPECT_EQ(ctx_->last_row_sample, 2u);
}

TEST_F(Accumulation, NextFrameReplacesThePreviousHoldByALine) {
  accumulate({1, 2, 3}, 500);
  accumulate({7, 8, 9}, 600);
  EXPECT_EQ(signalStart(11),
            (std::vector<float>{1, 2, 3, 4.3333335f, 5.666667f, 7, 8, 9, 9, 9, 0}));
  EXPECT_EQ(ctx_->frames_stitched, 2);
  EXPECT_EQ(ctx_->accum_start_us, 500u);
  EXPECT_EQ(ctx_->last_row_sample, 7u);
}

// The real samples of a new window end nowhere until its first frame is placed; the end left
// by the previous window does not carry over.
TEST_F(Accumulation, NewWindowForgetsThePreviousWindowsLastRow) {
  accumulate({1, 2, 3});
  accumulate({7, 8, 9});
  ctx_->frame_count = 0;
  ctx_->frames_stitched = 0;
  accumulate({5, 5, 5, 5, 5, 5});
  EXPECT_EQ(ctx_->frames_stitched, 0);
  EXPECT_EQ(ctx_->last_row_sample, 0u);
}

// Each gap sample is one fused multiply-add: from 9 toward 0 over five steps, the third step
// rounds once to 3.60000014 where a product and a sum would give 3.60000038.
TEST_F(Accumulation, GapSamplesAreFusedMultiplyAdds) {
  accumulate({9});
  accumulate({0});
  EXPECT_EQ(signalStart(6),
            (std::vector<float>{9, 7.19999981f, 5.4000001f, 3.60000014f, 1.80000019f, 0}));
}

TEST_F(Accumulation, RowsWithoutGapFollowEachOther) {
  accumulate({1, 2, 3, 4, 5});
  accumulate({6, 7, 8, 9, 10});
  accumulate({11, 12, 13, 14, 15});
  std::vector<float> expected;
  for (int v = 1; v <= 15; ++v) expected.push_back(static_cast<float>(v));
  expected.push_back(0);
  EXPECT_EQ(signalStart(16), expected);
}

// Frames with more rows than a slot, or with no rows at all, count in the window but leave no
// trace; the next placed frame takes the next free slot.
TEST_F(Accumulation, FramesThatDoNotFitAreCountedButNotPlaced) {
  const std::vector<std::vector<int32_t>> unplaceable = {{5, 5, 5, 5, 5, 5}, {}};
  for (const auto& means : unplaceable) {
    SCOPED_TRACE(means.size());
    ctx_->frame_count = 0;
    ctx_->frames_stitched = 0;
    std::fill(ctx_->signal, ctx_->signal + 16, 0.0f);

    accumulate(means, 700);
    EXPECT_EQ(ctx_->frame_count, 1u);
    EXPECT_EQ(ctx_->frames_stitched, 0);
    EXPECT_EQ(ctx_->accum_start_us, 700u);
    EXPECT_EQ(signalStart(6), (std::vector<float>(6, 0.0f)));

    accumulate({1, 2, 3}, 800);
    accumulate(means, 900);
    accumulate({7, 8, 9}, 1000);
    EXPECT_EQ(ctx_->frame_count, 4u);
    EXPECT_EQ(ctx_->frames_stitched, 2);
    EXPECT_EQ(ctx_->accum_start_us, 700u);
    EXPECT_EQ(signalStart(11),
              (std::vector<float>{1, 2, 3, 4.3333335f, 5.666667f, 7, 8, 9, 9, 9, 0}));
  }
}

// With 66 samples per frame period, slot 991 ends at 65472 and slot 992 would end at 65538.
TEST_F(Accumulation, SlotEndingBeyondTheSignalIsNotPlaced) {
  useSlotOfSixtySixSamples();
  const std::vector<int32_t> rows(66, 4);

  ctx_->frames_stitched = 991;
  ctx_->signal[991 * 66 - 1] = 1.0f;
  accumulate(rows);
  EXPECT_EQ(ctx_->frames_stitched, 992);
  EXPECT_EQ(ctx_->signal[65471], 4.0f);

  const uint64_t timestampAfterSignal = ctx_->ref_timestamp_us;
  accumulate(rows);
  EXPECT_EQ(ctx_->frames_stitched, 992);
  EXPECT_EQ(ctx_->frame_count, 2u);
  EXPECT_EQ(ctx_->signal[65472], 0.0f);
  EXPECT_EQ(ctx_->signal[65535], 0.0f);
  EXPECT_EQ(ctx_->ref_timestamp_us, timestampAfterSignal);
}

TEST_F(Accumulation, RowsWithoutCountsGiveNanOrInfinity) {
  Frame frame(4);
  frame.setRowTotals(0, 0, 0);
  frame.setRowTotals(1, 0, 25);
  frame.setRowTotals(2, 0, -25);
  frame.setRowTotals(3, 4, 10);
  deflicker::accumulate_frame(ctx_, frame.stats());
  EXPECT_TRUE(std::isnan(ctx_->row_mean[0]));
  EXPECT_EQ(ctx_->row_mean[1], INFINITY);
  EXPECT_EQ(ctx_->row_mean[2], -INFINITY);
  EXPECT_EQ(ctx_->row_mean[3], 2.5f);
}

TEST_F(Accumulation, RowWithoutRegionsGivesNan) {
  Frame frame(2);
  frame.stats()->regions_per_row = 0;
  deflicker::accumulate_frame(ctx_, frame.stats());
  EXPECT_TRUE(std::isnan(ctx_->row_mean[0]));
  EXPECT_TRUE(std::isnan(ctx_->row_mean[1]));
}

}  // namespace
