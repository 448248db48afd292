// The transform and its tables beside FFTW and KissFFT. Every transform starts from the same row
// signal, copied in before each run (the transforms work in place or need the signal as complex
// input), so each timing includes one pass that prepares the input:
// - fun_fft and the literal order: copy the signal into the real array (they clear the
//   imaginary array themselves);
// - FFTW: copy the signal into the real array and clear the imaginary array, then the in-place
//   split-format transform planned with FFTW_MEASURE;
// - KissFFT: write the signal as complex values with zero imaginary parts, then kiss_fft.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kiss_fft.h>

#include <cstring>
#include <vector>

#include "bench_signal.h"
#include "reference_fft.h"

namespace {

using deflicker_bench::FftTables;
using deflicker_bench::rowSignal;

uint32_t lengthOf(const benchmark::State& state) {
  return static_cast<uint32_t>(state.range(0));
}

// A transform with fun_fft's arguments: the library's, or the literal order.
using Transform = void (*)(int32_t, float*, float*, const float*, const uint32_t*);

void timeTransform(benchmark::State& state, Transform transform) {
  const uint32_t n = lengthOf(state);
  const FftTables tables(n);
  const std::vector<float> signal = rowSignal(n);
  std::vector<float> real(n), imag(n);
  for (auto _ : state) {
    std::memcpy(real.data(), signal.data(), n * sizeof(float));
    transform(static_cast<int32_t>(n), real.data(), imag.data(), tables.twiddle.data(),
              tables.bit_rev.data());
    benchmark::ClobberMemory();
  }
}

void funFft(benchmark::State& state) {
  timeTransform(state, fun_fft);
}

void literalOrder(benchmark::State& state) {
  timeTransform(state, deflicker_reference::literalFunFft);
}

void fftw(benchmark::State& state) {
  const uint32_t n = lengthOf(state);
  const std::vector<float> signal = rowSignal(n);
  float* real = fftwf_alloc_real(n);
  float* imag = fftwf_alloc_real(n);
  fftwf_iodim dim = {static_cast<int>(n), 1, 1};
  // Planning with FFTW_MEASURE overwrites the arrays; they are filled per run below.
  fftwf_plan plan =
      fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, real, imag, real, imag, FFTW_MEASURE);
  for (auto _ : state) {
    std::memcpy(real, signal.data(), n * sizeof(float));
    std::memset(imag, 0, n * sizeof(float));
    fftwf_execute_split_dft(plan, real, imag, real, imag);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(real);
  fftwf_free(imag);
}

void kissFft(benchmark::State& state) {
  const uint32_t n = lengthOf(state);
  const std::vector<float> signal = rowSignal(n);
  kiss_fft_cfg config = kiss_fft_alloc(static_cast<int>(n), 0, nullptr, nullptr);
  std::vector<kiss_fft_cpx> in(n), out(n);
  for (auto _ : state) {
    for (uint32_t i = 0; i < n; ++i) in[i] = {signal[i], 0.0f};
    kiss_fft(config, in.data(), out.data());
    benchmark::ClobberMemory();
  }
  kiss_fft_free(config);
}

void bitRevTable(benchmark::State& state) {
  const uint32_t n = lengthOf(state);
  std::vector<uint32_t> table(n);
  for (auto _ : state) {
    get_bit_rev_table(n, table.data());
    benchmark::ClobberMemory();
  }
}

void twiddleTable(benchmark::State& state) {
  const uint32_t n = lengthOf(state);
  std::vector<float> table(n);
  for (auto _ : state) {
    get_twiddle(n, table.data());
    benchmark::ClobberMemory();
  }
}

void registerAtFftLengths(const char* name, void (*function)(benchmark::State&)) {
  auto* b = benchmark::RegisterBenchmark(name, function);
  for (int64_t n : deflicker_bench::kFftLengths) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

namespace deflicker_bench {

void registerFftBenchmarks() {
  registerAtFftLengths("fun_fft", funFft);
  registerAtFftLengths("FFTW", fftw);
  registerAtFftLengths("KissFFT", kissFft);
  registerAtFftLengths("literal_order", literalOrder);
  registerAtFftLengths("get_bit_rev_table", bitRevTable);
  registerAtFftLengths("get_twiddle", twiddleTable);
}

}  // namespace deflicker_bench
