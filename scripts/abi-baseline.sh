#!/usr/bin/env bash
# Checks every library of the aarch64 build against the committed ABI baseline (abi/*.abi),
# or, with --update, writes the baseline anew from that build. Update it on purpose only: when
# a record layout, an export or a signature is meant to change.
# Usage: scripts/abi-baseline.sh [--update]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/aarch64
if [ ! -d "$build/lib" ]; then
  cmake --preset aarch64 >/dev/null
fi
cmake --build --preset aarch64 -j "$(nproc)" >/dev/null

mkdir -p abi
status=0
for lib in "$build"/lib/lib*.so.*.*.*; do
  name=$(basename "$lib" | sed 's/\.so\..*//')
  baseline=abi/${name}.abi
  # Only the types of the library's public headers make its ABI (listed by the build).
  mapfile -t dirs < "$build/abi/${name}.headers"
  hd=() hd2=()
  for d in "${dirs[@]}"; do hd+=(--headers-dir "$d"); hd2+=(--hd2 "$d"); done
  if [ "${1:-}" = "--update" ]; then
    abidw --no-corpus-path --no-show-locs --drop-private-types "${hd[@]}" --out-file "$baseline" "$lib"
    echo "wrote $baseline"
  elif ! abidiff --no-show-locs --drop-private-types "${hd2[@]}" "$baseline" "$lib"; then
    echo "ABI of $name differs from $baseline" >&2
    status=1
  fi
done
exit $status
