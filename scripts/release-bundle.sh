#!/usr/bin/env bash
# Cross-builds the libraries and behaviour-check for aarch64 in release mode, lays out the bundle
# (scripts/stage-bundle.sh: install tree, stripped libraries, selftest.sh with the behaviour
# baseline, MANIFEST) and packs dist/camera-stack-<version>-aarch64.tar.gz.
# Usage: scripts/release-bundle.sh
set -euo pipefail
usage="usage: scripts/release-bundle.sh"
case "$*" in
  "") ;;
  -h | --help) echo "$usage"; exit 0 ;;
  *) echo "$usage (it takes no arguments)" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
scripts/install-deps.sh

preset=aarch64-release
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"

version=$(sed -n 's/^ *VERSION \([0-9.]*\).*/\1/p;s/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt | head -1)
name=camera-stack-${version}-aarch64
stage=build/${preset}/stage/${name}
rm -rf "build/${preset}/stage"
scripts/stage-bundle.sh "build/${preset}" "$stage"

mkdir -p dist
tar -C "$(dirname "$stage")" -czf "dist/${name}.tar.gz" "$name"
cat "$stage/MANIFEST"
echo "bundle: dist/${name}.tar.gz"
