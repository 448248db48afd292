#!/usr/bin/env bash
# Installs the build into a fresh prefix and builds two small pipelines against it twice, through
# the CMake package and through pkg-config: one on libdeflicker alone, one on libdeflicker and its
# caller-side module deflicker_pipeline (linked by the C driver: the module needs no C++
# runtime); then a small camera host in C against the installed sensor headers, which loads every
# installed plug-in. All programs must run and report success.
# Usage: test-consumer.sh <build-dir> <consumer-source> <work-dir> <libdir> <sensor>...
set -euo pipefail
build=$1 source=$2 work=$3 libdir=$4
shift 4
rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

echo "--- CMake package"
cmake -S "$source" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"
"$work/cmake/pipeline"

echo "--- pkg-config"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
cc -o "$work/consumer-pc" "$source/consumer.c" $(pkg-config --cflags --libs deflicker) \
  -Wl,-rpath,"$(pkg-config --variable=libdir deflicker)"
"$work/consumer-pc"
cc -Wall -Werror -o "$work/pipeline-pc" "$source/pipeline.c" \
  $(pkg-config --cflags --libs deflicker deflicker-pipeline) \
  -Wl,-rpath,"$(pkg-config --variable=libdir deflicker)"
"$work/pipeline-pc"

echo "--- sensor plug-ins and their headers"
cc -Wall -Werror -o "$work/sensor-host" "$source/sensor_host.c" -I"$prefix/include" -ldl
"$work/sensor-host" "$prefix/$libdir/camera-sensors" "$@"
