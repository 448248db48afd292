// The worker's cost for one detection window: tables, transform, peak search, classification
// and the bin's phase, from the handed-over signal to the phase (the two trace lines, the
// referral of the phase to the window's centre and the publication are left out: a few
// operations each, the same in both variants).
// - window_literal: both tables rebuilt for the window, the transform in its literal order;
// - window_lean: tables built once per instance (not timed), the library's transform.
// Both copy the window's signal in first, since the transform overwrites it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench_signal.h"
#include "detection_steps.h"
#include "reference_fft.h"

namespace {

using deflicker_bench::rowSignal;

struct WindowBuffers {
  explicit WindowBuffers(uint32_t n)
      : signal(rowSignal(n)), real(n), imag(n), bit_rev(n), twiddle(n) {}
  std::vector<float> signal;
  std::vector<float> real;
  std::vector<float> imag;
  std::vector<uint32_t> bit_rev;
  std::vector<float> twiddle;
};

// Bin spacing of a window of 0.5 ms samples, as the worker computes it.
float binSpacing(uint32_t n) {
  return 1.0f / (static_cast<float>(n) * 0.0005f);
}

float peakPhase(const WindowBuffers& w, uint32_t n) {
  const deflicker_probe::Peak peak =
      deflicker_probe::findPeak(w.real.data(), w.imag.data(), n, binSpacing(n));
  benchmark::DoNotOptimize(peak.reference_hz);
  return atan2f(w.imag[peak.bin], w.real[peak.bin]);
}

void windowLiteral(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  WindowBuffers w(n);
  for (auto _ : state) {
    std::memcpy(w.real.data(), w.signal.data(), n * sizeof(float));
    get_bit_rev_table(n, w.bit_rev.data());
    get_twiddle(n, w.twiddle.data());
    deflicker_reference::literalFunFft(static_cast<int32_t>(n), w.real.data(), w.imag.data(),
                                       w.twiddle.data(), w.bit_rev.data());
    benchmark::DoNotOptimize(peakPhase(w, n));
  }
}

void windowLean(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  WindowBuffers w(n);
  get_bit_rev_table(n, w.bit_rev.data());
  get_twiddle(n, w.twiddle.data());
  for (auto _ : state) {
    std::memcpy(w.real.data(), w.signal.data(), n * sizeof(float));
    fun_fft(static_cast<int32_t>(n), w.real.data(), w.imag.data(), w.twiddle.data(),
            w.bit_rev.data());
    benchmark::DoNotOptimize(peakPhase(w, n));
  }
}

void registerAtWindowLengths(const char* name, void (*function)(benchmark::State&)) {
  auto* b = benchmark::RegisterBenchmark(name, function);
  for (int64_t n : deflicker_bench::kWindowLengths) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

namespace deflicker_bench {

void registerWindowBenchmarks() {
  registerAtWindowLengths("window_literal", windowLiteral);
  registerAtWindowLengths("window_lean", windowLean);
}

}  // namespace deflicker_bench
