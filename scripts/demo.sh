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

section "GStreamer: flicker-sim's banded video through the deflicker element in gst-launch-1.0"
# flicker-sim's sensor: 30 frames per second, 4 ms exposure, rows read out over 60 % of the frame
# period (20 ms): the element is told the same, and applies each frame's table to the next frame
# as flicker-sim's pipeline does. The video is 8-bit and sRGB-coded, as most video is, and takes
# the path most pipelines take: videoconvert into I420, whose caps state no transfer function
# (the element assumes the format's usual coding). The frames enter at their frame rate
# (identity sync=true), as from a camera. libdeflicker prints its trace lines on gst-launch's
# standard output.
gst=${build}/gstreamer-demo
mkdir -p "${gst}"
sensor=(--fps 30 --exposure-us 4000 --readout-share 0.6)
${bin}/flicker-sim "${sensor[@]}" --quiet-library --no-images --out "${gst}" \
  --video "${gst}/banded.gray8" --video-format gray8 | tail -n 2
export GST_PLUGIN_PATH=${PWD}/${build}/lib/gstreamer-1.0
gst-inspect-1.0 deflicker | sed -n 's/^  Long-name */deflicker: /p'
parse="rawvideoparse format=gray8 width=384 height=256 framerate=30/1"
launch() { echo "+ gst-launch-1.0 $*"; gst-launch-1.0 -q "$@"; }
# shellcheck disable=SC2086  # the element lines are split into gst-launch's words on purpose
launch filesrc location="${gst}/banded.gray8" ! ${parse} ! identity sync=true \
  ! videoconvert ! video/x-raw,format=I420 \
  ! deflicker readout-time=20000000 exposure-time=4000000 apply-to=next-frame \
  ! vp8enc ! webmmux ! filesink location="${gst}/deflickered.webm"
# shellcheck disable=SC2086
launch filesrc location="${gst}/banded.gray8" ! ${parse} ! videoconvert \
  ! video/x-raw,format=I420 ! vp8enc ! webmmux ! filesink location="${gst}/banded.webm"
launch filesrc location="${gst}/deflickered.webm" ! matroskademux ! vp8dec ! videoconvert \
  ! video/x-raw,format=GRAY8 ! filesink location="${gst}/deflickered.gray8"
section "flicker-sim measures and draws the deflickered video's frames"
${bin}/flicker-sim "${sensor[@]}" --quiet-library --out "${gst}" \
  --processed "${gst}/deflickered.gray8" --video-format gray8 | sed -n '/^After the pipeline/,$p'
echo "videos: ${gst}/banded.webm (as the sensor delivered it), ${gst}/deflickered.webm"
echo "before and after, from the deflickered video's frames: ${gst}/pipeline.png"
