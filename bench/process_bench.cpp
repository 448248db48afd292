// deflicker_process per frame, on a 64 x 16 and a 512 x 64 statistics grid (rows x regions per
// row), beside a plain read of the same statistics arrays: the least any per-frame path that
// looks at every region must cost.
//
// Both states run with a published result, so every frame also synthesises its gain table.
// Once per window length the bench stands in for the worker's publication (through the
// instance probe): it publishes the result again with the current frame as its reference time,
// keeping the synthesised times within a window as real detections do.
// - accumulating: the frame's row means are stitched into the signal. The window is kept open
//   (min_frames at its largest) and restarted as a hand-over would once it is full, so the
//   timed frames are those of whole windows: a first frame, then frames that interpolate;
// - pending: the worker owns the signal (accumulating cleared as by a hand-over, with no
//   detection actually running), so the frame is only gated and gets its table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "deflicker.h"
#include "instance_probe.h"
#include "test_support.h"
#include "tool_common/stdout_capture.h"

namespace {

struct Grid {
  uint32_t rows;
  uint32_t columns;
  uint32_t region_height;  // with 10 us rows at 30 frames/s: the frame period holds all rows
};

// 64 rows of 0.5 ms: 66 samples per frame period. 512 rows of 60 us: 555 samples.
constexpr Grid kGrids[] = {{64, 16, 50}, {512, 64, 6}};

// Region statistics of one frame: counts of a few hundred pixels, sums of their brightness.
struct FrameStatistics {
  explicit FrameStatistics(const Grid& grid)
      : counts(grid.rows * grid.columns), sums(grid.rows * grid.columns) {
    std::mt19937 generator(grid.rows * grid.columns);
    std::uniform_int_distribution<int32_t> count(200, 400);
    std::uniform_int_distribution<int32_t> level(100, 900);
    for (size_t i = 0; i < counts.size(); ++i) {
      counts[i] = count(generator);
      sums[i] = counts[i] * level(generator);
    }
    std::memset(&stats, 0, sizeof stats);
    stats.regions_per_row = grid.columns;
    stats.row_num = grid.rows;
    stats.region_height = grid.region_height;
    stats.exposure_us = 10000;
    stats.timestamp_us = 1000000;
    stats.counts = counts.data();
    stats.sums = sums.data();
  }
  void advance() {
    stats.timestamp_us += deflicker_test::kFramePeriodUs;
    stats.frame_id += 1;
  }
  std::vector<int32_t> counts;
  std::vector<int32_t> sums;
  DeflickerFrameStats stats;
};

// Runs `action` with its standard output (the allocation line of deflicker_init) kept out of
// the benchmark report.
template <typename Action>
void withoutOutput(Action action) {
  tools::StdoutCapture discarded;
  action();
}

// An instance past its timing plan and its first detection, with the worker asleep.
class PlannedInstance {
 public:
  explicit PlannedInstance(FrameStatistics& frame) {
    // The tests' configuration, with the window never filling on its own.
    const DeflickerConfig config = deflicker_test::makeConfig(2.0f, 0xFFFFFFFFu);
    withoutOutput([&] { deflicker_init(&config, &ctx_); });
    DeflickerGainTable table;
    deflicker_process(ctx_, &frame.stats, frame.stats.frame_id, &table);  // plans
    windowFrames_ = deflicker_probe::timingPlan(ctx_).require_frames;
    publishAt(frame.stats.timestamp_us);
  }
  ~PlannedInstance() {
    withoutOutput([&] { deflicker_deinit(ctx_); });
  }
  PlannedInstance(const PlannedInstance&) = delete;
  PlannedInstance& operator=(const PlannedInstance&) = delete;

  DeflickerContext* ctx() { return ctx_; }

  void handOverWithoutDetection() { deflicker_probe::withholdSignal(ctx_); }

  // After a window's worth of frames: a full window starts again (counters as the hand-over
  // leaves them) and the published reference time moves to this frame.
  void afterFrame(uint64_t timestamp_us) {
    if (++framesSincePublication_ + 1 < windowFrames_) return;
    framesSincePublication_ = 0;
    deflicker_probe::restartWindow(ctx_);
    publishAt(timestamp_us);
  }

 private:
  void publishAt(uint64_t timestamp_us) {
    deflicker_probe::publishResult(ctx_, {50.0f, 0.3f, timestamp_us});
  }

  DeflickerContext* ctx_ = nullptr;
  uint32_t windowFrames_ = 0;  // require_frames of the plan
  uint32_t framesSincePublication_ = 0;
};

// Which thread owns the signal while the frames are timed.
enum class Window { kAccumulating, kDetectionPending };

void processFrames(benchmark::State& state, const Grid& grid, Window window) {
  FrameStatistics frame(grid);
  PlannedInstance instance(frame);
  if (window == Window::kDetectionPending) instance.handOverWithoutDetection();
  DeflickerGainTable table;
  for (auto _ : state) {
    frame.advance();
    deflicker_process(instance.ctx(), &frame.stats, frame.stats.frame_id + 1, &table);
    benchmark::ClobberMemory();
    instance.afterFrame(frame.stats.timestamp_us);
  }
}

// Every count and every sum read once and added up as integers.
uint32_t readAll(const std::vector<int32_t>& counts, const std::vector<int32_t>& sums) {
  uint32_t total = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    total += static_cast<uint32_t>(counts[i]) + static_cast<uint32_t>(sums[i]);
  }
  return total;
}

void plainRead(benchmark::State& state, const Grid& grid) {
  FrameStatistics frame(grid);
  for (auto _ : state) {
    benchmark::DoNotOptimize(readAll(frame.counts, frame.sums));
    benchmark::ClobberMemory();
  }
}

// One benchmark per grid, named <name>/<rows>x<regions per row>.
template <typename Function>
void registerOnGrids(const char* name, Function function) {
  for (const Grid& grid : kGrids) {
    const std::string fullName =
        std::string(name) + "/" + std::to_string(grid.rows) + "x" + std::to_string(grid.columns);
    benchmark::RegisterBenchmark(fullName.c_str(), [function, grid](benchmark::State& state) {
      function(state, grid);
    })->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

namespace deflicker_bench {

void registerProcessBenchmarks() {
  registerOnGrids("process_accumulating", [](benchmark::State& state, const Grid& grid) {
    processFrames(state, grid, Window::kAccumulating);
  });
  registerOnGrids("process_pending", [](benchmark::State& state, const Grid& grid) {
    processFrames(state, grid, Window::kDetectionPending);
  });
  registerOnGrids("plain_read", plainRead);
}

}  // namespace deflicker_bench
