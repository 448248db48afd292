// Stitching of row means into the window's signal: slots, held and interpolated gaps, frames that
// are not placed, and the row means of degenerate statistics.
#include "accumulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "context.h"
#include "test_support.h"

namespace {

using deflicker_test::Frame;

// A zero-filled context with a given number of samples per frame period.
class Accumulation : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = static_cast<DeflickerContext*>(std::calloc(1, sizeof(DeflickerContext)));
    ASSERT_NE(ctx_, nullptr);
    useSlotOfFiveSamples();
  }
  void TearDown() override { std::free(ctx_); }

  // 1 / (0.1 s x 2 fps) = 5 samples per frame period (exactly, in single precision).
  void useSlotOfFiveSamples() {
    ctx_->dt_in_sec = 0.1f;
    ctx_->config.frame_rate = 2.0f;
  }
  // 1 / (0.00125 s x 30 fps) = 26.67 samples per frame period: slots start at 0, 27, 53, 80, 107.
  void useSlotOfTwentySixAndTwoThirdsSamples() {
    ctx_->dt_in_sec = 0.00125f;
    ctx_->config.frame_rate = 30.0f;
  }
  // 1 / (2^-11 s x 32 fps) = 64 samples per frame period: 1024 slots fill the signal exactly.
  void useSlotOfSixtyFourSamples() {
    ctx_->dt_in_sec = 0.00048828125f;
    ctx_->config.frame_rate = 32.0f;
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

// The slots keep the fraction of a frame period instead of dropping it every frame: frames stay
// at their own times (a ramp in time stays a ramp in the signal), and each gap is interpolated
// over the samples it really has, here 7, 6 and 7.
TEST_F(Accumulation, FractionalFramePeriodKeepsEachFrameAtItsTime) {
  useSlotOfTwentySixAndTwoThirdsSamples();
  for (int32_t start : {0, 27, 53, 80}) {
    std::vector<int32_t> rows(20);
    for (int32_t r = 0; r < 20; ++r) rows[r] = start + r;
    accumulate(rows);
  }
  EXPECT_EQ(ctx_->frames_stitched, 4);
  EXPECT_EQ(ctx_->last_row_sample, 99u);
  std::vector<float> expected;
  for (int n = 0; n < 100; ++n) expected.push_back(static_cast<float>(n));
  expected.insert(expected.end(), 7, 99.0f);  // the last frame holds until slot 4 at 107
  expected.push_back(0.0f);
  EXPECT_EQ(signalStart(108), expected);
}

// Frames may have as many rows as there are whole samples in a frame period, 26 here, even where
// a slot is 27 samples long.
TEST_F(Accumulation, RowsBeyondTheWholeSamplesOfAPeriodAreNotPlaced) {
  useSlotOfTwentySixAndTwoThirdsSamples();
  accumulate(std::vector<int32_t>(27, 1));
  EXPECT_EQ(ctx_->frames_stitched, 0);
  accumulate(std::vector<int32_t>(26, 1));
  EXPECT_EQ(ctx_->frames_stitched, 1);
}

// The gap runs from the previous frame's own last row, whatever the row count of the next one.
TEST_F(Accumulation, GapStartsAtThePreviousFramesLastRow) {
  accumulate({1, 2});
  accumulate({6, 7, 8});
  EXPECT_EQ(signalStart(11), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 0}));
}

// With 64 samples per frame period, slot 1023 ends at the signal's end and slot 1024 would lie
// beyond it.
TEST_F(Accumulation, SlotEndingBeyondTheSignalIsNotPlaced) {
  useSlotOfSixtyFourSamples();
  const std::vector<int32_t> rows(60, 4);

  ctx_->frame_count = 1;
  ctx_->frames_stitched = 1023;
  ctx_->last_row_sample = 1023 * 64 - 5;
  ctx_->signal[1023 * 64 - 5] = 0.0f;
  accumulate(rows);
  EXPECT_EQ(ctx_->frames_stitched, 1024);
  EXPECT_EQ(signalStart(65536).back(), 4.0f);
  EXPECT_EQ(ctx_->signal[65471], 4.0f * 4 / 5);

  const uint64_t timestampAfterSignal = ctx_->ref_timestamp_us;
  accumulate(rows);
  EXPECT_EQ(ctx_->frames_stitched, 1024);
  EXPECT_EQ(ctx_->frame_count, 3u);
  EXPECT_EQ(ctx_->last_row_sample, 65531u);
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

// Rows are summed several at a time, but each row's mean must stay the quotient of its own
// single-precision sums taken in index order, bit for bit: values large enough that the order of
// the additions shows in the result, shapes with rows and regions left over after the groups,
// and rows without counts among their neighbours.
TEST_F(Accumulation, RowMeansAreIndexOrderSumsOfEachRow) {
  const struct {
    uint32_t rows;
    uint32_t regions;
  } shapes[] = {{1, 1}, {3, 7}, {8, 4}, {8, 5}, {9, 3}, {17, 64}, {40, 1}, {512, 64}};
  std::mt19937 generator(11);
  std::uniform_int_distribution<int32_t> count(0, 5000);
  std::uniform_int_distribution<int32_t> sum(-2000000000, 2000000000);
  for (const auto& shape : shapes) {
    std::vector<int32_t> counts(shape.rows * shape.regions);
    std::vector<int32_t> sums(counts.size());
    for (size_t i = 0; i < counts.size(); ++i) {
      counts[i] = count(generator);
      sums[i] = sum(generator);
    }
    for (uint32_t c = 0; c < shape.regions; ++c) counts[c] = 0;  // row 0 has no counts
    DeflickerFrameStats stats = {};
    stats.row_num = shape.rows;
    stats.regions_per_row = shape.regions;
    stats.counts = counts.data();
    stats.sums = sums.data();
    deflicker::accumulate_frame(ctx_, &stats);
    for (uint32_t r = 0; r < shape.rows; ++r) {
      float countTotal = 0.0f;
      float sumTotal = 0.0f;
      for (uint32_t c = 0; c < shape.regions; ++c) {
        countTotal += static_cast<float>(counts[r * shape.regions + c]);
        sumTotal += static_cast<float>(sums[r * shape.regions + c]);
      }
      const float expected = sumTotal / countTotal;
      EXPECT_EQ(std::memcmp(&ctx_->row_mean[r], &expected, sizeof expected), 0)
          << shape.rows << " x " << shape.regions << ", row " << r;
    }
  }
}

TEST_F(Accumulation, RowWithoutRegionsGivesNan) {
  Frame frame(2);
  frame.stats()->regions_per_row = 0;
  deflicker::accumulate_frame(ctx_, frame.stats());
  EXPECT_TRUE(std::isnan(ctx_->row_mean[0]));
  EXPECT_TRUE(std::isnan(ctx_->row_mean[1]));
}

}  // namespace
