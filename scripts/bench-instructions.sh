#!/usr/bin/env bash
# Instruction counts of one iteration of each per-frame benchmark (the caller-side module and the
# GStreamer element), counted by valgrind's callgrind: unlike the times, a loaded machine does
# not change them. Only the timed loop is counted (bench/instruction_count.h); the set-up and the
# warm-up are not. Builds the bench preset first, as scripts/bench.sh does.
#
#   scripts/bench-instructions.sh                          # every i420 and statistics benchmark
#   scripts/bench-instructions.sh 'statistics_luma_linear/4k'  # the benchmarks matching a regex
#   KEEP_CALLGRIND=/tmp/cg scripts/bench-instructions.sh   # keep callgrind's files there, for
#                                                          # callgrind_annotate
set -euo pipefail
cd "$(dirname "$0")/.."

command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
build=${BENCH_BUILD_DIR:-build/bench}
cmake --preset bench -B "${build}" >/dev/null
cmake --build "${build}" -j 2 --target deflicker_bench >/dev/null

pattern=${1:-'i420|statistics_luma'}
keep=${KEEP_CALLGRIND:-}
[[ -n "${keep}" ]] && mkdir -p "${keep}"
scratch=$(mktemp -d)
trap 'rm -rf "${scratch}"' EXIT

# The names alone: the ratio report that follows the list is left out.
names=$("${build}/bin/deflicker_bench" --benchmark_list_tests=true --benchmark_filter="${pattern}" \
  | grep -E '^[A-Za-z0-9_]+/[A-Za-z0-9_]+$')
printf '%-44s %16s\n' "benchmark (one iteration)" "instructions"
for name in ${names}; do
  out="${scratch}/callgrind.out"
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="${out}" \
    "${build}/bin/deflicker_bench" --benchmark_filter="^${name}\$" \
    --benchmark_min_time=0.000001 >/dev/null 2>&1
  count=$(awk '/^summary:/ {print $2}' "${out}")
  printf '%-44s %16s\n' "${name}" "${count}"
  if [[ -n "${keep}" ]]; then cp "${out}" "${keep}/callgrind.${name//\//_}.out"; fi
done
