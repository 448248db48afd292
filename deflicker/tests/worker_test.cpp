// The detection worker: peak search and classification, and what a running instance's worker
// leaves in the context after a window, a poisoned window and a spurious wake-up.
#include "worker.h"

#include <deflicker.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "context.h"
#include "instance_probe.h"
#include "test_support.h"

namespace {

using deflicker_probe::Published;
using deflicker_test::Banding;
using deflicker_test::Frame;
using tools::StdoutCapture;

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
    EXPECT_EQ(deflicker::strongest_bin(c.real.data(), c.imag.data(),
                                       static_cast<uint32_t>(c.real.size())),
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
    const deflicker::FlickerReference ref = deflicker::classify_flicker(10, c.bin_hz / 10.0f);
    EXPECT_EQ(ref.reference_hz, c.reference_hz) << c.bin_hz;
    EXPECT_EQ(ref.stored_hz, c.stored_hz) << c.bin_hz;
  }
}

// A running instance whose context the test reads under the instance's lock. By default windows
// of 32 frames of 66 rows fill the 2048-point FFT completely.
class RunningWorker : public ::testing::Test {
 protected:
  void SetUp() override { start(33); }
  void TearDown() override { stop(); }

  // A window holds max(min_frames, 31) - 1 frames: 31 frames are required at 30 fps.
  void start(uint32_t min_frames) {
    const DeflickerConfig config = deflicker_test::makeConfig(2.0f, min_frames);
    ASSERT_EQ(deflicker_init(&config, &ctx_), 0);
    windowFrames_ = (min_frames > 31 ? min_frames : 31) - 1;
    frameIndex_ = 0;
  }
  void stop() {
    if (ctx_ != nullptr) {
      ASSERT_TRUE(deflicker_test::finishesWithin([ctx = ctx_] { deflicker_deinit(ctx); }));
    }
    ctx_ = nullptr;
  }

  // Feeds one window and its hand-over frame; `poisoned_row` (if any) of frame 5 has no counts.
  void feedWindow(const Banding& banding, int poisoned_row = -1) {
    for (uint32_t slot = 0; slot <= windowFrames_; ++slot, ++frameIndex_) {
      Frame frame(deflicker_test::kSamplesPerFrame);
      banding.fill(frame, slot);
      if (slot == 5 && poisoned_row >= 0) frame.setRowTotals(poisoned_row, 0, 0);
      frame.setTiming(frameIndex_);
      ASSERT_EQ(deflicker_process(ctx_, frame.stats(), frameIndex_, &table_), 0);
    }
  }

  bool windowEnded() { return deflicker_probe::waitForWindowEnd(ctx_, 20); }
  Published published() { return deflicker_probe::published(ctx_); }

  bool signalCleared() const {
    for (uint32_t i = 0; i < 2048; ++i) {
      if (ctx_->signal[i] != 0.0f) return false;
    }
    return true;
  }

  DeflickerContext* ctx_ = nullptr;
  DeflickerGainTable table_;
  uint32_t frameIndex_ = 0;
  uint32_t windowFrames_ = 0;
};

// The phase printed on the detection line.
double printedPhase(const std::string& text) {
  const std::string prefix = "(N, df, idx_freq, freq, phase) = (";
  const size_t at = text.find(prefix);
  if (at == std::string::npos) return NAN;
  const char* field = text.c_str() + at + prefix.size();
  for (int comma = 0; comma < 4; ++comma) field = std::strchr(field, ',') + 1;
  return std::strtod(field, nullptr);
}

struct BetweenBinsCase {
  const char* name;
  uint32_t min_frames;
  Banding banding;
  double reference_hz;
  double real_samples;  // of the transform: rows of the placed frames, at most fft_N
};

// Bins are 0.9765625 Hz apart and none of these frequencies falls on one: they lie 0.16 to 0.86
// of a bin above a bin (100.3 Hz is bin 102.7, 119.3 Hz bin 122.16, 179.55 Hz bin 183.86, ...).
// Windows of 32 frames fill the whole transform; in windows of 30 frames the last one starts at
// sample 1933 (29 periods of 66.67 samples) and the real samples end after its 66 rows.
const BetweenBinsCase kBetweenBinsCases[] = {
    {"full_window_100hz", 33, {100.3, 0.9}, 100.0, 2048},
    {"full_window_120hz", 33, {119.6, -2.0}, 120.0, 2048},
    {"full_window_180hz_wraps", 33, {180.45, 3.0}, 180.0, 2048},
    {"shorter_window_100hz", 0, {100.45, -0.5}, 100.0, 1999},
    {"shorter_window_120hz", 0, {119.3, 2.2}, 120.0, 1999},
    {"shorter_window_180hz", 0, {179.55, 1.2}, 180.0, 1999},
};

// What is left is leakage: of the mirrored frequency, and of the rows' mean once the window does
// not fill the transform (0.6 degree for the shorter 100 Hz window). Referring to the end of the
// transform instead of the end of the real samples would miss the shorter windows by 1.7 to 3.8
// degrees.
constexpr double kBetweenBinsTolerance = 1.5 * M_PI / 180.0;

// The bin's own phase belongs to the bin's frequency at the window's first sample. What the
// gain synthesis needs is a phase at the reference frequency, and the one that describes the
// window best is where the flicker and the reference cosine agree at the window's centre.
TEST_F(RunningWorker, PhaseBetweenBinsIsTheFlickersAtTheWindowCentre) {
  for (const BetweenBinsCase& c : kBetweenBinsCases) {
    SCOPED_TRACE(c.name);
    stop();
    start(c.min_frames);
    StdoutCapture out;
    feedWindow(c.banding);
    ASSERT_TRUE(windowEnded());
    const double centre = deflicker_test::kSampleIntervalS * (c.real_samples - 1) / 2;
    const double truth = c.banding.phaseAt(centre, c.reference_hz);
    const double printed = printedPhase(out.text());
    EXPECT_LE(std::fabs(printed), M_PI);
    EXPECT_NEAR(deflicker_test::angleDifference(printed, truth), 0.0, kBetweenBinsTolerance);
    EXPECT_NEAR(published().result.phase, printed - 0.4, 1e-6);
  }
}

TEST_F(RunningWorker, WindowPublishesItsResultAndReopensAClearedSignal) {
  feedWindow(Banding{120.0, -2.0});
  ASSERT_TRUE(windowEnded());
  const Published state = published();
  EXPECT_EQ(state.result.mains_hz, 60.0f);
  EXPECT_NEAR(state.result.phase, -2.0 - 0.4, M_PI / 180.0);
  EXPECT_EQ(state.result.ref_timestamp_us, 1000000u);
  EXPECT_EQ(state.result.ref_timestamp_us, ctx_->accum_start_us);
  EXPECT_TRUE(state.any);
  EXPECT_TRUE(state.accumulating);
  EXPECT_TRUE(signalCleared());
}

// A row without counts makes its mean NaN, which poisons the whole spectrum. Such a window ends
// as usual but publishes nothing: before any result the tables stay all ones, after one the
// previous result stays in force.
TEST_F(RunningWorker, PoisonedWindowPublishesNothing) {
  StdoutCapture out;
  feedWindow(Banding{100.0, 0.7}, 10);
  ASSERT_TRUE(windowEnded());
  Published state = published();
  EXPECT_FALSE(state.any);
  EXPECT_TRUE(state.accumulating);
  EXPECT_TRUE(signalCleared());

  feedWindow(Banding{100.0, 0.7});
  ASSERT_TRUE(windowEnded());
  const Published healthy = published();
  EXPECT_TRUE(healthy.any);
  EXPECT_EQ(healthy.result.mains_hz, 50.0f);
  EXPECT_NEAR(healthy.result.phase, 0.7 - 0.4, M_PI / 180.0);

  feedWindow(Banding{180.0, 2.5}, 0);
  ASSERT_TRUE(windowEnded());
  state = published();
  EXPECT_EQ(state.result.mains_hz, healthy.result.mains_hz);
  EXPECT_EQ(state.result.phase, healthy.result.phase);
  EXPECT_EQ(state.result.ref_timestamp_us, healthy.result.ref_timestamp_us);
  EXPECT_TRUE(state.accumulating);
  EXPECT_TRUE(signalCleared());

  const std::string text = out.text();
  EXPECT_EQ(deflicker_test::occurrences(text, "\n++main_loop\n"), 3u);
  EXPECT_EQ(deflicker_test::occurrences(text, "\n--detection_freq_phase()\n"), 3u);
}

// A window without banding leaves every bin at zero, so the search keeps bin 0: its phase has no
// frequency to be referred to the window's centre with, and is published as found.
TEST_F(RunningWorker, WindowWithoutBandingPublishesBinZerosPhase) {
  StdoutCapture out;
  feedWindow(Banding{100.0, 1.0, 0.0, 0.0});
  ASSERT_TRUE(windowEnded());
  const Published state = published();
  EXPECT_EQ(state.result.mains_hz, 50.0f);
  EXPECT_EQ(state.result.phase, -0.4f);
  EXPECT_NE(out.text().find("(N, df, idx_freq, freq, phase) = (2048, 0.976562, 0, 100.000000, "
                            "0.000000)\n"),
            std::string::npos);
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
  EXPECT_FALSE(state.any);
  EXPECT_FALSE(state.accumulating);
  EXPECT_EQ(state.result.mains_hz, 0.0f);
  EXPECT_EQ(out.text(), "");
}

}  // namespace
