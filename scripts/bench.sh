#!/usr/bin/env bash
# Builds the bench preset (Release, benchmarks only) and runs the libdeflicker benchmarks: the
# FFT beside FFTW and KissFFT, one detection window, and the per-frame path beside a plain read
# of its statistics. Every benchmark is repeated (repetitions interleaved at random, so that a
# busy machine disturbs all of them alike); the table at the end gives the ratios of the medians
# with the largest coefficient of variation of each pair as its noise.
#
#   scripts/bench.sh                      # default: 7 repetitions of 0.2 s each
#   scripts/bench.sh --benchmark_filter=fun_fft   # extra arguments go to Google Benchmark
#   BENCH_BUILD_DIR=/tmp/bench scripts/bench.sh   # build somewhere other than build/bench
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${BENCH_BUILD_DIR:-build/bench}
cmake --preset bench -B "${build}" >/dev/null
cmake --build "${build}" -j "$(nproc)" --target deflicker_bench

"${build}/bin/deflicker_bench" \
  --benchmark_repetitions=7 \
  --benchmark_min_time=0.2 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  "$@"
