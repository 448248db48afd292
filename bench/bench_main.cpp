// Runs the libdeflicker benchmarks (Google Benchmark flags apply, e.g. --benchmark_filter and
// --benchmark_repetitions) and prints the ratios after the usual table.
#include <benchmark/benchmark.h>

#include "ratio_report.h"

namespace deflicker_bench {
void registerFftBenchmarks();
void registerWindowBenchmarks();
void registerProcessBenchmarks();
void registerPipelineBenchmarks();
#ifdef DEFLICKER_BENCH_ELEMENT
void registerElementBenchmarks();
#endif
}  // namespace deflicker_bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  deflicker_bench::registerFftBenchmarks();
  deflicker_bench::registerWindowBenchmarks();
  deflicker_bench::registerProcessBenchmarks();
  deflicker_bench::registerPipelineBenchmarks();
#ifdef DEFLICKER_BENCH_ELEMENT
  deflicker_bench::registerElementBenchmarks();
#endif
  deflicker_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
