#!/usr/bin/env bash
# Checks the libraries of the native release build and of the aarch64 build (under qemu-aarch64)
# against the committed behaviour baseline (baseline/), or, with --update, records it anew from
# both builds after making sure that they agree. Update it on purpose only: when a library's
# behaviour is meant to change; commit the baseline with that change.
# Usage: scripts/behaviour-baseline.sh [--update]
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/behaviour-baseline.sh [--update]"
[ $# -le 1 ] || { echo "$usage" >&2; exit 2; }
case "${1:-}" in
  "") update=false ;;
  --update) update=true ;;
  -h | --help) echo "$usage"; exit 0 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

for preset in release aarch64; do
  if [ ! -f "build/${preset}/build.ninja" ]; then
    cmake --preset "${preset}" >/dev/null
  fi
  cmake --build --preset "${preset}" -j "$(nproc)" --target behaviour-check >/dev/null
done

native() { build/release/bin/behaviour-check "$@" --lib-dir build/release/lib; }
# The emulator as cmake/toolchain-aarch64.cmake runs the tests (the cross runtime first).
target() {
  qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib \
    build/aarch64/bin/behaviour-check "$@" --lib-dir build/aarch64/lib
}

if ! $update; then
  status=0
  echo "x86_64:"; native check baseline --brief || status=1
  echo "aarch64 (qemu):"; target check baseline --brief || status=1
  exit $status
fi

# Both architectures must tell the same story, but for the instance size.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
native record "$scratch/x86_64" >/dev/null
target record "$scratch/aarch64" >/dev/null
agree=true
for file in "$scratch"/x86_64/*.txt; do
  name=$(basename "$file")
  [ "$name" = architectures.txt ] && continue
  if ! cmp -s "$file" "$scratch/aarch64/$name"; then
    echo "x86_64 and aarch64 differ in $name:" >&2
    diff "$file" "$scratch/aarch64/$name" | head -20 >&2
    agree=false
  fi
done
$agree || { echo "baseline not written" >&2; exit 1; }

native record baseline
target record baseline >/dev/null
echo "wrote baseline/ from x86_64 and aarch64; review it with git diff baseline/ and commit it"
