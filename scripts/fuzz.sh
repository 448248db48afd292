#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# every fuzz target for a fixed time on a scratch copy of its committed seed corpus, which is
# never grown by this script. Fails on any crash, leak, hang or failed check; the input that
# caused it is kept under <build>/findings/.
#   scripts/fuzz.sh [seconds-per-target]    default 60
#   FUZZ_BUILD_DIR=<dir> scripts/fuzz.sh    build elsewhere than build/fuzz
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build/fuzz}
# libdeflicker's two targets, then one per sensor plug-in from the build's list of sensors.
listed=$(cmake -DLIST=CAMERA_SENSORS -P cmake/CameraSensors.cmake)
read -ra sensors <<< "$listed"
targets=(deflicker fft "${sensors[@]}")

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzzer}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
findings="$build/findings"
mkdir -p "$findings"

failed=()
for target in "${targets[@]}"; do
  cp -r "fuzz/corpus/$target" "$scratch/$target"
  seeds=$(find "$scratch/$target" -type f | wc -l)
  log="$scratch/$target.log"
  echo "=== fuzz $target: ${seconds}s from $seeds seeds"
  # -close_fd_mask=1: the libraries' standard-output lines would drown the fuzzer's report.
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/bin/${target}_fuzzer" "$scratch/$target" \
      -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -close_fd_mask=1 \
      -print_final_stats=1 -artifact_prefix="$findings/$target-" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    corpus=$(find "$scratch/$target" -type f | wc -l)
    echo "    ${runs:-?} executions, corpus $seeds -> $corpus inputs"
  else
    tail -n 60 "$log"
    echo "fuzz target $target failed; the input is under $findings/"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "all fuzz targets passed"
