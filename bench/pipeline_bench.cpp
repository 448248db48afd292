// What deflicker_pipeline costs a GStreamer-like pipeline per frame, beside a copy of the same
// frame: an I420 frame (luma and two quarter-size chroma planes, 8 bits) at 1920x1080 and
// 3840x2160.
//
// - memcpy_i420: the three planes copied to a second frame, the yardstick;
// - pipeline_i420: statistics of the luma plane on a 64 x 16 grid, the per-band tables prepared
//   from a gain table, and the gains applied in place to luma and both chroma planes;
// - pipeline_i420_linear: the same in linear light (a decode table of gamma 2.2; luma through
//   one table lookup per sample);
// - statistics / apply alone: the two halves of pipeline_i420;
// - statistics_luma_linear: the statistics in linear light (the linear-light table of the same
//   decode table; one table lookup per sample), as a camera's stream takes them.
// The gains differ from 1 in every band, so that no row is skipped.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "deflicker_pipeline.h"
#include "frame_sizes.h"
#include "instruction_count.h"

namespace deflicker_bench {
namespace {

struct I420Frame {
  I420Frame(uint32_t width, uint32_t height)
      : luma(static_cast<size_t>(width) * height),
        chroma_u(luma.size() / 4),
        chroma_v(luma.size() / 4),
        y{luma.data(), width, width, height, 8, 0},
        u{chroma_u.data(), width / 2, width / 2, height / 2, 8, 0},
        v{chroma_v.data(), width / 2, width / 2, height / 2, 8, 0} {
    for (size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<uint8_t>(i * 7 + i / 4093);
    for (size_t i = 0; i < chroma_u.size(); ++i) {
      chroma_u[i] = static_cast<uint8_t>(100 + i % 57);
      chroma_v[i] = static_cast<uint8_t>(160 - i % 61);
    }
  }
  std::vector<uint8_t> luma, chroma_u, chroma_v;
  DeflickerPlane y, u, v;
};

DeflickerGainTable bandGains() {
  DeflickerGainTable table{};
  for (int band = 0; band < DEFLICKER_GAIN_BANDS; ++band) {
    table.gain[band] = 1.0f + 0.25f * std::sin(static_cast<float>(band) * 0.1f) + 0.001f;
  }
  return table;
}

std::vector<float> gammaDecode() {
  std::vector<float> decode(256);
  for (int i = 0; i < 256; ++i) decode[i] = static_cast<float>(std::pow(i / 255.0, 2.2));
  return decode;
}

struct Statistics {
  DeflickerStatsGrid grid{64, 16, 1, nullptr};
  int32_t counts[64 * 16];
  int32_t sums[64 * 16];
  DeflickerFrameStats stats{};

  void measure(const DeflickerPlane& luma) {
    benchmark::DoNotOptimize(
        deflicker_plane_statistics(&luma, &grid, counts, sums, 64 * 16, &stats));
    benchmark::ClobberMemory();
  }
};

void applyAll(DeflickerApplier* applier, I420Frame& frame) {
  deflicker_applier_apply(applier, &frame.y, DEFLICKER_PLANE_LIGHT);
  deflicker_applier_apply(applier, &frame.u, DEFLICKER_PLANE_CHROMA);
  deflicker_applier_apply(applier, &frame.v, DEFLICKER_PLANE_CHROMA);
  benchmark::ClobberMemory();
}

void memcpyI420(benchmark::State& state, FrameSize size) {
  I420Frame from(size.width, size.height), to(size.width, size.height);
  const InstructionCount counted;
  for (auto _ : state) {
    std::memcpy(to.luma.data(), from.luma.data(), from.luma.size());
    std::memcpy(to.chroma_u.data(), from.chroma_u.data(), from.chroma_u.size());
    std::memcpy(to.chroma_v.data(), from.chroma_v.data(), from.chroma_v.size());
    benchmark::ClobberMemory();
  }
}

void pipelineI420(benchmark::State& state, FrameSize size, bool linear, bool measure, bool apply) {
  I420Frame frame(size.width, size.height);
  const std::vector<float> decode = gammaDecode();
  const DeflickerApplierSetup setup{8, 0, linear ? decode.data() : nullptr};
  DeflickerApplier* applier = deflicker_applier_create(&setup);
  const DeflickerGainTable table = bandGains();
  Statistics statistics;
  const InstructionCount counted;
  for (auto _ : state) {
    if (measure) statistics.measure(frame.y);
    if (apply) {
      deflicker_applier_prepare(applier, &table);
      applyAll(applier, frame);
    }
  }
  deflicker_applier_destroy(applier);
}

void statisticsLinear(benchmark::State& state, FrameSize size) {
  I420Frame frame(size.width, size.height);
  const std::vector<float> decode = gammaDecode();
  std::vector<uint16_t> linear(256);
  deflicker_linear_table(decode.data(), 8, linear.data());
  Statistics statistics;
  statistics.grid.linear = linear.data();
  const InstructionCount counted;
  for (auto _ : state) statistics.measure(frame.y);
}

}  // namespace

void registerPipelineBenchmarks() {
  for (const FrameSize& size : kFrameSizes) {
    const std::string suffix = std::string("/") + size.name;
    benchmark::RegisterBenchmark(("memcpy_i420" + suffix).c_str(), memcpyI420, size)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("pipeline_i420" + suffix).c_str(), pipelineI420, size, false,
                                 true, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("pipeline_i420_linear" + suffix).c_str(), pipelineI420, size,
                                 true, true, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("statistics_luma" + suffix).c_str(), pipelineI420, size, false,
                                 true, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("statistics_luma_linear" + suffix).c_str(), statisticsLinear,
                                 size)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("apply_i420" + suffix).c_str(), pipelineI420, size, false, false,
                                 true)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace deflicker_bench
