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
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "instance_probe.h"

namespace {

constexpr int kMaxFrames = 100;
constexpr uint32_t kRowNumRange = 1024;        // beyond the 512-row limit too
constexpr uint32_t kRegionsPerRowRange = 129;  // up to 128 regions per row
constexpr uint8_t kTablePattern = 0xCD;
constexpr float kGainCap = 2.0f;
// A worker that has not ended its window after this long is hung.
constexpr int kDetectionTimeoutSeconds = 20;

// Configuration fields as the input gives them; the caller's reserved bytes carry a pattern.
struct ConfigRecord {
  uint32_t scale_a_num;
  uint32_t scale_a_den;
  uint32_t scale_b_num;
  uint32_t scale_b_den;
  float line_time_us;
  uint32_t result_param_count;
  float frame_rate;
  uint32_t min_frames;
  float freq_resolution_hz;
  float band_amplitude;
  float gain_offset;
};

enum FrameAction : uint8_t {
  kWaitForDetection = 1 << 0,  // after the frame, wait for the pending window's publication
  kEndInstance = 1 << 1,       // deinit right after the frame
  kSameFrameTarget = 1 << 2,   // ask for the table of the statistics' own frame
};

struct FrameRecord {
  uint64_t timestamp_us;
  uint32_t frame_id;
  uint32_t exposure_us;
  uint32_t target_frame_id;
  uint32_t region_height;
  uint32_t value_seed;
  uint16_t row_num;
  uint16_t regions_per_row;
  uint8_t action;
  uint8_t counts_style;
  uint8_t sums_style;
};

DeflickerConfig makeConfig(const ConfigRecord& record) {
  DeflickerConfig config;
  std::memset(&config, 0x5A, sizeof config);
  config.scale_a.num = record.scale_a_num;
  config.scale_a.den = record.scale_a_den;
  config.scale_b.num = record.scale_b_num;
  config.scale_b.den = record.scale_b_den;
  config.line_time_us = record.line_time_us;
  config.result_param_count = record.result_param_count;
  config.frame_rate = record.frame_rate;
  config.min_frames = record.min_frames;
  config.freq_resolution_hz = record.freq_resolution_hz;
  config.band_amplitude = record.band_amplitude;
  config.gain_offset = record.gain_offset;
  return config;
}

uint32_t nextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Region counts: any 32-bit value, a realistic pixel count, one constant for all, or none.
int32_t regionCount(uint8_t style, uint32_t& state, uint32_t seed) {
  switch (style % 4) {
    case 0:
      return static_cast<int32_t>(nextRandom(state));
    case 1:
      return static_cast<int32_t>(nextRandom(state) % 4096 + 1);
    case 2:
      return static_cast<int32_t>(seed);
    default:
      return 0;
  }
}

// Region sums: any 32-bit value, the count times a brightness banded along the rows, one
// constant, or small values.
int32_t regionSum(uint8_t style, uint32_t& state, uint32_t seed, int32_t count, uint32_t row) {
  switch (style % 4) {
    case 0:
      return static_cast<int32_t>(nextRandom(state));
    case 1: {
      const uint32_t period = seed % 61 + 3;
      const int32_t level = 128 + static_cast<int32_t>(64.0 * std::sin(6.283185307 * row / period));
      return static_cast<int32_t>(static_cast<int64_t>(count) * level % 2147483647);
    }
    case 2:
      return static_cast<int32_t>(seed);
    default:
      return static_cast<int32_t>(nextRandom(state) % 512);
  }
}

struct Grid {
  int32_t* counts;
  int32_t* sums;
};

// Exactly R*C values each, so that a read past the grid is caught.
Grid makeGrid(const FrameRecord& frame, uint32_t rows, uint32_t columns) {
  const std::size_t cells = static_cast<std::size_t>(rows) * columns;
  Grid grid{static_cast<int32_t*>(std::malloc((cells ? cells : 1) * sizeof(int32_t))),
            static_cast<int32_t*>(std::malloc((cells ? cells : 1) * sizeof(int32_t)))};
  uint32_t state = frame.value_seed | 1u;
  for (std::size_t i = 0; i < cells; ++i) {
    grid.counts[i] = regionCount(frame.counts_style, state, frame.value_seed);
    grid.sums[i] = regionSum(frame.sums_style, state, frame.value_seed, grid.counts[i],
                             static_cast<uint32_t>(i / columns));
  }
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
  DeflickerFrameStats stats;
  std::memset(&stats, 0x3C, sizeof stats);
  stats.timestamp_us = frame.timestamp_us;
  stats.frame_id = frame.frame_id;
  stats.exposure_us = frame.exposure_us;
  stats.region_height = frame.region_height;
  stats.row_num = frame.row_num % kRowNumRange;
  stats.regions_per_row = frame.regions_per_row % kRegionsPerRowRange;
  const Grid grid = makeGrid(frame, stats.row_num, stats.regions_per_row);
  stats.counts = grid.counts;
  stats.sums = grid.sums;
  const uint32_t target =
      (frame.action & kSameFrameTarget) ? frame.frame_id : frame.target_frame_id;

  DeflickerGainTable table;
  std::memset(&table, kTablePattern, sizeof table);
  const int32_t result = deflicker_process(ctx, &stats, target, &table);
  std::free(grid.sums);
  std::free(grid.counts);
  FUZZ_CHECK(result == 0 || result == -1);
  if (stats.row_num > DEFLICKER_ROW_NUM_MAX) FUZZ_CHECK(result == -1);
  // no_result goes from 1 to 0 once: still set now, it was set at the frame's snapshot.
  checkTable(table, result, deflicker_probe::published(ctx).any);

  if (frame.action & kWaitForDetection) {
    FUZZ_CHECK(deflicker_probe::waitForWindowEnd(ctx, kDetectionTimeoutSeconds));
  }
  if (frame.action & kEndInstance) {
    FUZZ_CHECK(deflicker_deinit(ctx) == 0);
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const DeflickerConfig config = makeConfig(input.take<ConfigRecord>());
  DeflickerContext* ctx = nullptr;
  const int32_t created = deflicker_init(&config, &ctx);
  FUZZ_CHECK(created == 0 || created == -1);
  if (created != 0) return 0;

  bool running = true;
  for (int frame = 0; running && frame < kMaxFrames && !input.exhausted(); ++frame) {
    running = processFrame(ctx, input.take<FrameRecord>());
  }
  if (running) FUZZ_CHECK(deflicker_deinit(ctx) == 0);
  return 0;
}
