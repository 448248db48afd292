#!/usr/bin/env bash
# The bundle's self-test, from an unpacked bundle: the build is laid out as the release bundle
# (scripts/stage-bundle.sh), packed, unpacked elsewhere, and its selftest.sh must pass every
# library; with one plug-in replaced by an altered one it must name that plug-in's first
# differing case and fail.
# Usage: bundle_selftest_test.sh SOURCE_DIR BUILD_DIR SCRATCH ALTERED_IMX586 STRIP
# BEHAVIOUR_CHECK_EMULATOR runs the aarch64 tool (qemu-aarch64).
set -euo pipefail
source_dir=$1 build=$2 scratch=$3 altered=$4 strip=$5
rm -rf "$scratch"
mkdir -p "$scratch/device"
"$source_dir/scripts/stage-bundle.sh" "$build" "$scratch/stage/camera-stack" "$strip"
tar -C "$scratch/stage" -czf "$scratch/bundle.tar.gz" camera-stack
tar -C "$scratch/device" -xzf "$scratch/bundle.tar.gz"
bundle=$scratch/device/camera-stack

status=0
out=$("$bundle/selftest.sh") || status=$?
echo "$out"
if [ "$status" -ne 0 ] || [ "$(grep -c ': ok (' <<< "$out")" -ne 5 ] || [ "$(wc -l <<< "$out")" -ne 5 ]; then
  echo "FAILED: the unpacked bundle's self-test (exit status $status) should pass 5 libraries, one line each" >&2
  exit 1
fi

plugin=$(readlink -f "$bundle"/lib*/camera-sensors/libsensor_imx586.so)
cp "$altered" "$plugin"
status=0
out=$("$bundle/selftest.sh") || status=$?
echo "$out"
if [ "$status" -ne 1 ] || ! grep -q '^sensor_imx586: differs in [0-9]* of [0-9]* cases; first fill/lines/0-0: ' <<< "$out"; then
  echo "FAILED: with an altered plug-in the self-test (exit status $status) should name its first case" >&2
  exit 1
fi
echo "the unpacked bundle's self-test passes, and names an altered plug-in"
