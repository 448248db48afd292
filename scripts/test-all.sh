#!/usr/bin/env bash
# Builds everything and runs every test:
#   asan     native debug build under AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan     native build under ThreadSanitizer (lifecycle, hand-over and stress tests)
#   release  native release build (exact dynamic symbol tables and needed libraries)
#   aarch64  cross build for the 64-bit ARM target, tests under qemu-aarch64
#   clang    libdeflicker built by clang with its lock discipline checked (-Wthread-safety)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
echo "=== clang (lock discipline) ==="
cmake --preset clang >/dev/null
cmake --build --preset clang -j "${jobs}"
for preset in asan tsan release aarch64; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  ctest --preset "${preset}" -j "${jobs}"
done
echo "=== fuzz ==="
scripts/fuzz.sh 45
echo "all presets passed"
