#!/usr/bin/env bash
# Builds everything in release mode and runs the main demonstration.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
build=build/release

bin=${build}/bin
section() { printf '\n\033[1m=== %s ===\033[0m\n' "$*"; }

section "Built libraries (the camera host loads libsensor_<name>.so, the pipeline libdeflicker.so.1)"
ls -l ${build}/lib/*.so

section "camera-host: the plug-ins and the operations each offers"
${bin}/camera-host list
listed=$(cmake -DLIST=CAMERA_EXPOSURE_SENSORS -P cmake/CameraSensors.cmake)
read -ra exposure_sensors <<< "$listed"
for module in "${exposure_sensors[@]}"; do
  section "camera-host: ${module}, total gain 12, 1200 lines"
  ${bin}/camera-host expose "${module}" --gain 12 --lines 1200
  section "camera-host: ${module}, gain sweep 1..32"
  ${bin}/camera-host sweep "${module}" --from 1 --to 32 --step 1
done
section "camera-host: imx586 statistics block and white balance"
stats=$(mktemp)
${bin}/camera-host stats imx586 --write-example "${stats}" >/dev/null
${bin}/camera-host stats imx586 "${stats}"
rm -f "${stats}"
${bin}/camera-host white-balance imx586 1.5 1.0 2.0

section "flicker-sim: a 50 Hz lamp seen at 30 frames per second, compensated by libdeflicker"
${bin}/flicker-sim --quiet-library --out ${build}/flicker-sim
echo "pictures and per-frame figures: ${build}/flicker-sim/{profile.png,comparison.png,frames.csv}"
section "flicker-sim: mains x frame rates x exposures x readout speeds (change_db < 0: less banding)"
${bin}/flicker-sim --matrix --out ${build}/flicker-sim
echo "heat map of change_db per condition: ${build}/flicker-sim/matrix.png"
