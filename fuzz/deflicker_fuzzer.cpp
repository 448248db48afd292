// Fuzz target of libdeflicker: one instance per input, made from any configuration (zero,
// negative, NaN and infinite rates, resolutions, scale ratios and line times, huge min_frames),
// then a sequence of frames with any statistics grid within the contract (row_num and
// regions_per_row from the input, arrays of exactly R*C values), any counts and sums, timestamps,
// exposures and frame numbers. Now and then it waits until the worker has published the window
// it was handed, and it may end the instance right after any frame. Every table is checked:
// header {1, 1}, no NaN, no gain above the cap, all ones while nothing is published; on -1 the
// table is untouched.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "deflicker.h"
#include "deflicker_input.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "instance_probe.h"

namespace {

using fuzz::FrameRecord;

constexpr uint8_t kTablePattern = 0xCD;
constexpr float kGainCap = 2.0f;
// A worker that has not ended its window after this long is hung.
constexpr int kDetectionTimeoutSeconds = 20;

struct Grid {
  int32_t* counts;
  int32_t* sums;
};

// Exactly R*C values each, so that a read past the grid is caught.
Grid makeGrid(const FrameRecord& frame, uint32_t rows, uint32_t columns) {
  const std::size_t cells = static_cast<std::size_t>(rows) * columns;
  Grid grid{static_cast<int32_t*>(std::malloc((cells ? cells : 1) * sizeof(int32_t))),
            static_cast<int32_t*>(std::malloc((cells ? cells : 1) * sizeof(int32_t)))};
  fuzz::fillGrid(frame, rows, columns, grid.counts, grid.sums);
  return grid;
}

void checkTable(const DeflickerGainTable& table, int32_t result, bool published) {
  if (result != 0) {
    for (std::size_t i = 0; i < sizeof table; ++i) {
      FUZZ_CHECK(reinterpret_cast<const uint8_t*>(&table)[i] == kTablePattern);
    }
    return;
  }
  FUZZ_CHECK(table.header[0] == 1 && table.header[1] == 1);
  for (float gain : table.gain) {
    FUZZ_CHECK(!std::isnan(gain) && gain <= kGainCap);
    if (!published) FUZZ_CHECK(gain == 1.0f);
  }
}

// Returns false once the instance has been ended.
bool processFrame(DeflickerContext* ctx, const FrameRecord& frame) {
  DeflickerFrameStats stats = fuzz::makeStats(frame);
  const Grid grid = makeGrid(frame, stats.row_num, stats.regions_per_row);
  stats.counts = grid.counts;
  stats.sums = grid.sums;
  const uint32_t target = fuzz::targetFrame(frame);

  DeflickerGainTable table;
  std::memset(&table, kTablePattern, sizeof table);
  const int32_t result = deflicker_process(ctx, &stats, target, &table);
  std::free(grid.sums);
  std::free(grid.counts);
  FUZZ_CHECK(result == 0 || result == -1);
  if (stats.row_num > DEFLICKER_ROW_NUM_MAX) FUZZ_CHECK(result == -1);
  // no_result goes from 1 to 0 once: still set now, it was set at the frame's snapshot.
  checkTable(table, result, deflicker_probe::published(ctx).any);

  if (frame.action & fuzz::kWaitForDetection) {
    FUZZ_CHECK(deflicker_probe::waitForWindowEnd(ctx, kDetectionTimeoutSeconds));
  }
  if (frame.action & fuzz::kEndInstance) {
    FUZZ_CHECK(deflicker_deinit(ctx) == 0);
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const DeflickerConfig config = fuzz::makeConfig(input.take<fuzz::ConfigRecord>());
  DeflickerContext* ctx = nullptr;
  const int32_t created = deflicker_init(&config, &ctx);
  FUZZ_CHECK(created == 0 || created == -1);
  if (created != 0) return 0;

  bool running = true;
  for (int frame = 0; running && frame < fuzz::kDeflickerMaxFrames && !input.exhausted(); ++frame) {
    running = processFrame(ctx, input.take<FrameRecord>());
  }
  if (running) FUZZ_CHECK(deflicker_deinit(ctx) == 0);
  return 0;
}
