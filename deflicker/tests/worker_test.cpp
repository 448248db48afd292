// The detection worker: peak search and classification, and what a running instance's worker
// leaves in the context after a window, a poisoned window and a spurious wake-up.
#include "worker.h"

#include <deflicker.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "context.h"
#include "test_support.h"

namespace {

using deflicker_test::Banding;
using deflicker_test::Frame;
using deflicker_test::StdoutCapture;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct BinCase {
  const char* name;
  std::vector<float> real;
  std::vector<float> imag;
  uint32_t bin;
};

const BinCase kBinCases[] = {
    {"all_zero_keeps_bin_zero", std::vector<float>(16, 0.0f), std::vector<float>(16, 0.0f), 0},
    {"strongest_by_power_not_bin_zero",
     {9, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     3},
    {"tie_keeps_lower_bin",
     {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     2},
    {"last_lower_half_bin_is_no_candidate",
     {0, 1, 0, 9, 0, 0, 0, 0},
     std::vector<float>(8, 0.0f),
     1},
    {"nan_power_takes_the_bin", {0, 5, kNaN, 1, 0, 0, 0, 0}, std::vector<float>(8, 0.0f), 2},
    {"length_four_is_not_searched", {0, 7, 0, 0}, {0, 0, 0, 0}, 0},
};

TEST(StrongestBin, SearchesBinsOneToHalfMinusTwo) {
  for (const BinCase& c : kBinCases) {
    EXPECT_EQ(
        deflicker::strongestBin(c.real.data(), c.imag.data(), static_cast<uint32_t>(c.real.size())),
        c.bin)
        << c.name;
  }
}

TEST(ClassifyFlicker, SnapsToTheNearestReferenceKeepingTheEarlierOnTies) {
  const struct {
    float bin_hz;
    float reference_hz;
    float stored_hz;
  } cases[] = {{110, 100, 50}, {150, 120, 60}, {170, 180, 90},  {30, 100, 50},
               {400, 180, 90}, {0, 100, 50},   {70000, 100, 50}};
  for (const auto& c : cases) {
    const deflicker::FlickerReference ref = deflicker::classifyFlicker(10, c.bin_hz / 10.0f);
    EXPECT_EQ(ref.reference_hz, c.reference_hz) << c.bin_hz;
    EXPECT_EQ(ref.stored_hz, c.stored_hz) << c.bin_hz;
  }
}

// A running instance whose context the test reads under the instance's lock. Windows of 32
// frames of 66 rows fill the 2048-point FFT completely.
class RunningWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    const DeflickerConfig config = deflicker_test::makeConfig(2.0f, 33);
    ASSERT_EQ(deflicker_init(&config, &ctx_), 0);
  }
  void TearDown() override {
    if (ctx_ != nullptr) {
      ASSERT_TRUE(deflicker_test::finishesWithin([ctx = ctx_] { deflicker_deinit(ctx); }));
    }
  }

  // Feeds one window and its hand-over frame; `poisoned_row` (if any) of frame 5 has no counts.
  void feedWindow(const Banding& banding, int poisoned_row = -1) {
    for (uint32_t slot = 0; slot <= 32; ++slot, ++frameIndex_) {
      Frame frame(deflicker_test::kSamplesPerFrame);
      banding.fill(frame, slot);
      if (slot == 5 && poisoned_row >= 0) frame.setRowTotals(poisoned_row, 0, 0);
      frame.setTiming(frameIndex_);
      ASSERT_EQ(deflicker_process(ctx_, frame.stats(), frameIndex_, &table_), 0);
    }
  }

  template <typename Read>
  auto locked(Read read) {
    pthread_mutex_lock(&ctx_->mutex);
    auto value = read(*ctx_);
    pthread_mutex_unlock(&ctx_->mutex);
    return value;
  }

  bool windowEnded() {
    return deflicker_test::eventually(
        [&] { return locked([](const DeflickerContext& c) { return c.window_pending == 0; }); });
  }

  struct Published {
    float mains_hz;
    float phase;
    uint64_t ref_timestamp_us;
    uint32_t no_result;
    int32_t accumulating;
  };
  Published published() {
    return locked([](const DeflickerContext& c) {
      return Published{c.mains_hz, c.result_params[1], c.ref_timestamp_us, c.no_result,
                       c.accumulating};
    });
  }

  bool signalCleared() const {
    for (uint32_t i = 0; i < 2048; ++i) {
      if (ctx_->signal[i] != 0.0f) return false;
    }
    return true;
  }

  DeflickerContext* ctx_ = nullptr;
  DeflickerGainTable table_;
  uint32_t frameIndex_ = 0;
};

TEST_F(RunningWorker, WindowPublishesItsResultAndReopensAClearedSignal) {
  feedWindow(Banding{123, -2.0});
  ASSERT_TRUE(windowEnded());
  const Published result = published();
  EXPECT_EQ(result.mains_hz, 60.0f);
  EXPECT_NEAR(result.phase, -2.0 - 0.4, 1e-3);
  EXPECT_EQ(result.ref_timestamp_us, 1000000u);
  EXPECT_EQ(result.ref_timestamp_us, ctx_->accum_start_us);
  EXPECT_EQ(result.no_result, 0u);
  EXPECT_EQ(result.accumulating, 1);
  EXPECT_TRUE(signalCleared());
}

// A row without counts makes its mean NaN, which poisons the whole spectrum. Such a window ends
// as usual but publishes nothing: before any result the tables stay all ones, after one the
// previous result stays in force.
TEST_F(RunningWorker, PoisonedWindowPublishesNothing) {
  StdoutCapture out;
  feedWindow(Banding{102, 0.7}, 10);
  ASSERT_TRUE(windowEnded());
  Published result = published();
  EXPECT_EQ(result.no_result, 1u);
  EXPECT_EQ(result.accumulating, 1);
  EXPECT_TRUE(signalCleared());

  feedWindow(Banding{102, 0.7});
  ASSERT_TRUE(windowEnded());
  const Published healthy = published();
  EXPECT_EQ(healthy.no_result, 0u);
  EXPECT_EQ(healthy.mains_hz, 50.0f);
  EXPECT_NEAR(healthy.phase, 0.7 - 0.4, 1e-3);

  feedWindow(Banding{184, 2.5}, 0);
  ASSERT_TRUE(windowEnded());
  result = published();
  EXPECT_EQ(result.mains_hz, healthy.mains_hz);
  EXPECT_EQ(result.phase, healthy.phase);
  EXPECT_EQ(result.ref_timestamp_us, healthy.ref_timestamp_us);
  EXPECT_EQ(result.accumulating, 1);
  EXPECT_TRUE(signalCleared());

  const std::string text = out.text();
  EXPECT_EQ(deflicker_test::occurrences(text, "\n++main_loop\n"), 3u);
  EXPECT_EQ(deflicker_test::occurrences(text, "\n--detection_freq_phase()\n"), 3u);
}

TEST_F(RunningWorker, SpuriousWakeUpStartsNothing) {
  StdoutCapture out;
  for (int i = 0; i < 3; ++i) {
    pthread_mutex_lock(&ctx_->mutex);
    pthread_cond_broadcast(&ctx_->request_cond);
    pthread_mutex_unlock(&ctx_->mutex);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const Published state = published();
  EXPECT_EQ(state.no_result, 1u);
  EXPECT_EQ(state.accumulating, 0);
  EXPECT_EQ(state.mains_hz, 0.0f);
  EXPECT_EQ(out.text(), "");
}

}  // namespace
