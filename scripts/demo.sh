#!/usr/bin/env bash
# Builds everything in release mode and runs the main demonstration.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
build=build/release

echo
echo "Built libraries (the camera host loads libsensor_<name>.so, the pipeline libdeflicker.so.1):"
ls -l ${build}/lib/*.so
