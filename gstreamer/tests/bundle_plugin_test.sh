#!/usr/bin/env bash
# The plug-in as released: the build is laid out as the release bundle (scripts/stage-bundle.sh,
# the plug-in stripped in lib/gstreamer-1.0/), packed and unpacked elsewhere, and the element's
# harness tests run on the unpacked bundle's plug-in, which must find the bundle's
# libdeflicker.so.1 through its run path.
# Usage: bundle_plugin_test.sh SOURCE_DIR BUILD_DIR SCRATCH STRIP HARNESS_TESTS [EMULATOR...]
set -euo pipefail
source_dir=$1 build=$2 scratch=$3 strip=$4 tests=$5
shift 5
rm -rf "$scratch"
mkdir -p "$scratch/device"
"$source_dir/scripts/stage-bundle.sh" "$build" "$scratch/stage/camera-stack" "$strip"
tar -C "$scratch/stage" -czf "$scratch/bundle.tar.gz" camera-stack
tar -C "$scratch/device" -xzf "$scratch/bundle.tar.gz"
plugin=$(echo "$scratch"/device/camera-stack/lib*/gstreamer-1.0/libgstdeflicker.so)
if [ ! -f "$plugin" ]; then
  echo "FAILED: the bundle holds no lib/gstreamer-1.0/libgstdeflicker.so" >&2
  exit 1
fi
GST_DEFLICKER_PLUGIN_FILE=$plugin "$@" "$tests" --gtest_filter='Formats/*:StreamBreaks/*'
echo "the unpacked bundle's plug-in passes the harness tests"
