// The guard's decision over synthetic sequences of frames: row statistics of a scene under a
// lamp, and the table due to each frame. Moving banding (100 Hz at 30 frames per second) and
// standing banding (100 Hz at 25), with the table that cancels it, one of the opposite phase, one
// for another flicker frequency, on a flicker-free scene, a scene with a row texture of the
// flicker's period, and a scene cut.
#include "banding_guard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using deflicker_pipeline::BandingGuard;
using deflicker_pipeline::GuardGeometry;

constexpr uint32_t kRows = 256;       // plane rows: bands of 2 rows
constexpr uint32_t kGridRows = 64;    // statistics rows of 4 rows
constexpr double kLineUs = 117.1875;  // rows read out over 90 % of a 30 fps frame
constexpr double kDepth = 0.5;

// The light of the lamp at time t (seconds), relative to its mean: (1 - d) + d |sin|.
double lampLight(double mains_hz, double t) {
  const double mean = 1.0 - kDepth + kDepth * 2.0 / M_PI;
  return (1.0 - kDepth + kDepth * std::fabs(std::sin(2.0 * M_PI * mains_hz * t + 0.7))) / mean;
}

struct Sequence {
  double fps = 30.0;
  double mains_hz = 50.0;        // the lamp's and the settings' mains
  double table_mains_hz = 50.0;  // the flicker the table is made for
  // A table made for light this much later than the frame's (seconds), frame by frame.
  std::function<double(uint32_t frame)> table_shift_s = [](uint32_t) { return 0.0; };
  double depth = kDepth;  // 0: the lamp is steady
  std::function<double(uint32_t row, uint32_t frame)> scene = [](uint32_t, uint32_t) {
    return 0.5;
  };
};

struct Frame {
  std::vector<int32_t> counts = std::vector<int32_t>(kGridRows, 1000);
  std::vector<int32_t> sums = std::vector<int32_t>(kGridRows);
  DeflickerFrameStats stats{};
  DeflickerGainTable table{};
};

// Frame n of a sequence: each statistics row the mean of its rows' light (row y read at
// n / fps + y * line time), and the table whose band gains are the reciprocal of the light
// the table's lamp gives at the band's rows.
void makeFrame(const Sequence& s, uint32_t n, Frame* frame) {
  const double start = n / s.fps;
  const auto light = [&](double mains, double t) {
    return s.depth == 0.0 ? 1.0 : lampLight(mains, t);
  };
  for (uint32_t r = 0; r < kGridRows; ++r) {
    double total = 0.0;
    for (uint32_t y = 4 * r; y < 4 * r + 4; ++y) {
      total += s.scene(y, n) * light(s.mains_hz, start + y * kLineUs * 1e-6);
    }
    frame->sums[r] = static_cast<int32_t>(std::lround(1000.0 * 1000.0 * total / 4.0));
  }
  frame->stats.row_num = kGridRows;
  frame->stats.regions_per_row = 1;
  frame->stats.counts = frame->counts.data();
  frame->stats.sums = frame->sums.data();
  frame->stats.region_height = 4;
  for (uint32_t band = 0; band < 128; ++band) {
    const double t = start + (2.0 * band + 0.5) * kLineUs * 1e-6 + s.table_shift_s(n);
    frame->table.gain[band] = static_cast<float>(1.0 / lampLight(s.table_mains_hz, t));
  }
}

GuardGeometry geometryOf(const Sequence& s) {
  return GuardGeometry{kRows, kGridRows, 1, kLineUs, 2.0 * kLineUs, s.mains_hz, s.fps, kDepth, 0.0};
}

// The frames whose table the guard lets through, of `frames` (the first `warmUp` without a
// table from a result), and the states after each frame.
struct GuardRun {
  std::vector<bool> applied;
  std::vector<uint32_t> states;
  int appliedCount() const {
    int count = 0;
    for (bool a : applied) count += a ? 1 : 0;
    return count;
  }
};

GuardRun runGuard(const Sequence& s, uint32_t frames, uint32_t warmUp = 20) {
  BandingGuard guard;
  deflicker_pipeline::banding_guard_start(&guard, geometryOf(s));
  GuardRun run;
  Frame frame;
  for (uint32_t n = 0; n < frames; ++n) {
    makeFrame(s, n, &frame);
    const bool fromResult = n >= warmUp;
    if (!fromResult) {
      for (float& g : frame.table.gain) g = 1.0f;
    }
    run.applied.push_back(
        deflicker_pipeline::banding_guard_frame(&guard, frame.stats, &frame.table, fromResult));
    run.states.push_back(guard.state);
  }
  return run;
}

// A scene of rows with a texture, the same in every frame.
double texturedScene(uint32_t y, uint32_t) {
  return 0.4 + 0.2 * std::sin(y * 0.37) + 0.1 * std::cos(y * 0.05);
}

struct GuardCase {
  const char* name;
  Sequence sequence;
  int leastApplied;  // of the 40 frames with a table
  int mostApplied;
  uint32_t finalState;
};

Sequence moving() {
  Sequence s;
  s.scene = texturedScene;
  return s;
}

Sequence standing() {
  Sequence s = moving();
  s.fps = 25.0;
  return s;
}

Sequence with(Sequence s, const std::function<void(Sequence&)>& change) {
  change(s);
  return s;
}

TEST(BandingGuard, AppliesATableOnlyWhileTheFramesShowItReducesTheBanding) {
  const double halfPeriod = 0.005;  // of the 100 Hz flicker: the opposite phase
  const GuardCase cases[] = {
      {"moving banding, the right table", moving(), 38, 40, DEFLICKER_GUARD_OPEN},
      {"moving banding, the opposite phase",
       with(moving(),
            [&](Sequence& s) { s.table_shift_s = [&](uint32_t) { return halfPeriod / 2; }; }),
       0, 0, DEFLICKER_GUARD_NO_REDUCTION},
      // A table of another phase every frame (a detection on noise): now and then one lands near
      // the banding's phase, but none is kept.
      {"moving banding, a random table",
       with(moving(),
            [](Sequence& s) {
              s.table_shift_s = [](uint32_t n) { return 0.01 * std::fmod(n * 0.618034, 1.0); };
            }),
       0, 6, DEFLICKER_GUARD_NO_REDUCTION},
      {"moving banding, a table for 120 Hz under 50 Hz mains",
       with(moving(), [](Sequence& s) { s.table_mains_hz = 60.0; }), 0, 0,
       DEFLICKER_GUARD_WRONG_FREQUENCY},
      {"no flicker, moving", with(moving(), [](Sequence& s) { s.depth = 0.0; }), 0, 0,
       DEFLICKER_GUARD_NO_REDUCTION},
      {"standing banding, the right table", standing(), 38, 40, DEFLICKER_GUARD_OPEN},
      {"standing banding, the opposite phase",
       with(standing(),
            [&](Sequence& s) { s.table_shift_s = [&](uint32_t) { return halfPeriod / 2; }; }),
       0, 0, DEFLICKER_GUARD_NO_REDUCTION},
      {"no flicker, standing", with(standing(), [](Sequence& s) { s.depth = 0.0; }), 0, 0,
       DEFLICKER_GUARD_NO_REDUCTION},
      // A row texture of exactly the flicker's period, in phase with the table but more than
      // twice as deep as the light model's banding, and no flicker: the table does not take out
      // most of it. (Standing still, a texture that matched the model's depth too would pass for
      // banding: nothing in a still scene tells the two apart.)
      {"a row texture of the flicker's period, standing",
       with(standing(),
            [](Sequence& s) {
              s.depth = 0.0;
              // The lamp's |sin| has its 100 Hz component at -cos(2 pi 100 t + 1.4).
              s.scene = [](uint32_t y, uint32_t) {
                const double t = y * kLineUs * 1e-6;
                return 0.5 * (1.0 + 0.6 * std::cos(2.0 * M_PI * 100.0 * t + 1.4 + M_PI));
              };
            }),
       0, 0, DEFLICKER_GUARD_NO_REDUCTION},
  };
  for (const GuardCase& c : cases) {
    const GuardRun run = runGuard(c.sequence, 60);
    EXPECT_GE(run.appliedCount(), c.leastApplied) << c.name;
    EXPECT_LE(run.appliedCount(), c.mostApplied) << c.name;
    EXPECT_EQ(run.states.back(), c.finalState) << c.name;
  }
}

// A cut to another scene: the banding, and the table that cancels it, go on as before; without
// flicker, the new scene beside the old one's average must not pass for banding.
TEST(BandingGuard, ASceneCutNeitherDropsTheRightTableNorOpensForNoFlicker) {
  Sequence s = moving();
  s.scene = [](uint32_t y, uint32_t n) {
    return n < 40 ? texturedScene(y, n) : 0.3 + 0.25 * std::cos(y * 0.11);
  };
  const GuardRun banded = runGuard(s, 80);
  EXPECT_GE(banded.appliedCount(), 56) << "of 60 frames with a table";
  EXPECT_TRUE(banded.applied[79]);
  s.depth = 0.0;
  const GuardRun steady = runGuard(s, 80);
  EXPECT_EQ(steady.appliedCount(), 0);
}

TEST(BandingGuard, NoTableFromAResultWaits) {
  Sequence s = moving();
  const GuardRun run = runGuard(s, 30, 30);
  EXPECT_EQ(run.appliedCount(), 0);
  EXPECT_EQ(run.states.back(), DEFLICKER_GUARD_WAITING);
  EXPECT_STREQ(deflicker_guard_state_name(DEFLICKER_GUARD_WRONG_FREQUENCY), "wrong-frequency");
  EXPECT_STREQ(deflicker_guard_state_name(99), "?");
}

}  // namespace
