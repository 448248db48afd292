// Thread stress of libdeflicker, meant to run under ThreadSanitizer: instances side by side on
// several threads, init and deinit in tight loops, deinit at random points of a detection, and a
// window handed over on every frame. Every stretch runs under a watchdog and every wait for the
// worker has a deadline, so a hang or a deadlock fails instead of stalling the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "deflicker.h"
#include "flicker_scene.h"
#include "instance_probe.h"
#include "stress_budget.h"
#include "watchdog.h"

namespace {

using namespace robustness;
using deflicker_probe::waitForWindowEnd;

constexpr uint32_t kRows = 60;
constexpr uint32_t kRegionsPerRow = 4;

bool tableWritten(const DeflickerGainTable& table) {
  return table.header[0] == 1 && table.header[1] == 1;
}

DeflickerContext* createInstance(const DeflickerConfig& config) {
  DeflickerContext* ctx = nullptr;
  return deflicker_init(&config, &ctx) == 0 ? ctx : nullptr;
}

// One camera stream: an instance and the lamp its statistics come from.
struct Stream {
  float lamp_mains_hz;
  DeflickerContext* ctx;
  FlickerScene scene;
};

struct ThreadOutcome {
  int frames = 0;
  int badTables = 0;
  int unpublished = 0;
  int foreignResults = 0;  // a published mains frequency that is not this stream's lamp
};

// Feeds every stream of one thread frame after frame, then checks that each one detected its
// own lamp.
ThreadOutcome runStreams(int thread_index, int streams_per_thread) {
  ThreadOutcome outcome;
  std::vector<Stream> streams;
  const DeflickerConfig config = flickerConfig(2.0f);
  for (int s = 0; s < streams_per_thread; ++s) {
    const float mains = (thread_index + s) % 2 == 0 ? 50.0f : 60.0f;
    streams.push_back({mains, createInstance(config), FlickerScene(mains, kRows, kRegionsPerRow)});
    if (streams.back().ctx == nullptr) return ++outcome.badTables, outcome;
  }
  constexpr int kFrames = 900;  // about 29 windows per instance
  for (int frame = 0; frame < kFrames; ++frame) {
    for (Stream& stream : streams) {
      DeflickerGainTable table{};
      const uint32_t id = static_cast<uint32_t>(frame);
      const int32_t rc = deflicker_process(stream.ctx, &stream.scene.frame(id), id + 1, &table);
      if (rc != 0 || !tableWritten(table)) ++outcome.badTables;
      ++outcome.frames;
    }
  }
  for (Stream& stream : streams) {
    if (!waitForWindowEnd(stream.ctx, kPublicationTimeoutSeconds)) ++outcome.unpublished;
    const deflicker_probe::Published state = deflicker_probe::published(stream.ctx);
    if (!state.any) ++outcome.unpublished;
    if (state.any && state.result.mains_hz != stream.lamp_mains_hz) ++outcome.foreignResults;
    deflicker_deinit(stream.ctx);
  }
  return outcome;
}

TEST(DeflickerStress, InstancesSideBySideStayIndependent) {
  Watchdog watchdog("instances side by side", kHangLimit);
  constexpr int kThreads = 4;
  constexpr int kStreamsPerThread = 2;
  std::vector<ThreadOutcome> outcomes(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&outcomes, t] { outcomes[t] = runStreams(t, kStreamsPerThread); });
  }
  for (std::thread& thread : threads) thread.join();
  int frames = 0;
  for (const ThreadOutcome& outcome : outcomes) {
    frames += outcome.frames;
    EXPECT_EQ(outcome.badTables, 0);
    EXPECT_EQ(outcome.unpublished, 0);
    EXPECT_EQ(outcome.foreignResults, 0);
  }
  std::printf("[stress] %d instances on %d threads: %d frames\n", kThreads * kStreamsPerThread,
              kThreads, frames);
}

// Alternates a bare init/deinit, one with a frame in between, and one that ends the instance
// right after handing a window to the worker.
TEST(DeflickerStress, InitAndDeinitInTightLoops) {
  Watchdog watchdog("init/deinit loop", kHangLimit);
  const DeflickerConfig config = flickerConfig(20.0f);  // 3 frames per window
  FlickerScene scene(50.0f, kRows, kRegionsPerRow);
  int failures = 0;
  const int cycles = runBounded("init/deinit cycles", 600, [&](int cycle) {
    DeflickerContext* ctx = createInstance(config);
    if (ctx == nullptr) return void(++failures);
    const int frames = cycle % 3 == 0 ? 0 : cycle % 3 == 1 ? 1 : 4;
    for (int f = 0; f < frames; ++f) {
      DeflickerGainTable table{};
      if (deflicker_process(ctx, &scene.frame(f), f, &table) != 0) ++failures;
    }
    if (deflicker_deinit(ctx) != 0) ++failures;
  });
  EXPECT_GT(cycles, 0);
  EXPECT_EQ(failures, 0);
}

// A 65536-point window: 58 frames accumulated, the 59th hands it over.
DeflickerConfig largestWindowConfig() {
  DeflickerConfig config = flickerConfig(1.0f);
  config.line_time_us = 30.0057f;  // 1110 samples per frame period, window of 59 frames
  return config;
}

// Creates an instance and feeds it frames up to the hand-over of its first window.
DeflickerContext* handOverLargestWindow(const DeflickerConfig& config, FlickerScene& scene,
                                        int& failures) {
  DeflickerContext* ctx = createInstance(config);
  if (ctx == nullptr) return ++failures, nullptr;
  for (uint32_t f = 0; f < 59; ++f) {
    DeflickerGainTable table{};
    if (deflicker_process(ctx, &scene.frame(f), f, &table) != 0) ++failures;
  }
  const deflicker_probe::TimingPlan plan = deflicker_probe::timingPlan(ctx);
  if (plan.require_frames != 59 || plan.fft_N != DEFLICKER_SIGNAL_NUM_MAX) ++failures;
  return ctx;
}

// The instance is ended after a random delay of up to twice the time a detection takes in this
// build on this machine (measured first), so the stop arrives before, during or after it.
TEST(DeflickerStress, DeinitAtRandomPointsOfADetection) {
  Watchdog watchdog("deinit during detection", kHangLimit);
  const DeflickerConfig config = largestWindowConfig();
  FlickerScene scene(50.0f, 64, kRegionsPerRow, 1, config.line_time_us);
  int failures = 0;
  DeflickerContext* measured = handOverLargestWindow(config, scene, failures);
  ASSERT_NE(measured, nullptr);
  const auto start = StressClock::now();
  ASSERT_TRUE(waitForWindowEnd(measured, kPublicationTimeoutSeconds));
  const auto detection =
      std::chrono::duration_cast<std::chrono::microseconds>(StressClock::now() - start);
  deflicker_deinit(measured);

  std::mt19937 random(20240607);
  std::uniform_int_distribution<long> delayUs(0, 2 * detection.count());
  int pendingAtDeinit = 0;
  const int cycles = runBounded("deinit during detection", 40, [&](int) {
    DeflickerContext* ctx = handOverLargestWindow(config, scene, failures);
    if (ctx == nullptr) return;
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    if (deflicker_probe::windowPending(ctx)) ++pendingAtDeinit;
    if (deflicker_deinit(ctx) != 0) ++failures;
  });
  std::printf(
      "[stress] detection of 65536 points: %ld us; %d of %d deinits arrived while the "
      "window was in the worker\n",
      static_cast<long>(detection.count()), pendingAtDeinit, cycles);
  EXPECT_GT(cycles, 0);
  EXPECT_EQ(failures, 0);
}

struct EveryFrameCase {
  const char* name;
  float line_time_us;
  float freq_resolution_hz;
  uint32_t region_height;
  uint32_t window_frames;  // M = max(min_frames, require_frames) with min_frames 0
};

// A negative row time plans a 2-point FFT with no frame required (M = 0); a row of 32.566 us
// at one frame period of observation plans 1024 points filled by 1 frame (M = 1).
const EveryFrameCase kEveryFrameCases[] = {
    {"no_frame_per_window", -10.0f, 2.0f, kRegionHeight, 0},
    {"one_frame_per_window", 32.566f, 20000.0f, 1, 1},
};

class HandOverOnEveryFrame : public testing::TestWithParam<EveryFrameCase> {};

TEST_P(HandOverOnEveryFrame, WorkerKeepsUpWithoutRaces) {
  const EveryFrameCase& c = GetParam();
  Watchdog watchdog("hand-over on every frame", kHangLimit);
  DeflickerConfig config = flickerConfig(c.freq_resolution_hz);
  config.line_time_us = c.line_time_us;
  DeflickerContext* ctx = createInstance(config);
  ASSERT_NE(ctx, nullptr);
  FlickerScene scene(50.0f, 16, kRegionsPerRow, c.region_height, c.line_time_us);
  int failures = 0;
  runBounded("frames handing over a window", 2000, [&](int f) {
    DeflickerGainTable table{};
    const uint32_t id = static_cast<uint32_t>(f);
    if (deflicker_process(ctx, &scene.frame(id), id, &table) != 0 || !tableWritten(table)) {
      ++failures;
    }
  });
  EXPECT_EQ(deflicker_probe::timingPlan(ctx).require_frames, c.window_frames);
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(waitForWindowEnd(ctx, kPublicationTimeoutSeconds));
  EXPECT_TRUE(deflicker_probe::published(ctx).any);
  EXPECT_EQ(deflicker_deinit(ctx), 0);
}

INSTANTIATE_TEST_SUITE_P(DeflickerStress, HandOverOnEveryFrame, testing::ValuesIn(kEveryFrameCases),
                         [](const testing::TestParamInfo<EveryFrameCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
