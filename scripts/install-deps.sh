#!/usr/bin/env bash
# Installs the OS packages the build, the tests, the demonstration, the benchmarks and the
# fuzzers need, when they are missing. Needs root for the install (as on CI); prints what is
# missing otherwise. Safe to run again: it installs only what is missing.
#
# The GStreamer element is also cross-built for the target against Debian's arm64 GStreamer
# packages, installed beside the native ones as a foreign architecture (multiarch): the
# script adds arm64 to dpkg's architectures when it is not there yet. Debian's
# libgstreamer-plugins-base1.0-dev cannot be installed for two architectures at once, so for
# arm64 only its runtime library package is installed (cmake/CameraGStreamer.cmake).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev googletest            # GoogleTest: native package, and sources for aarch64
  g++-aarch64-linux-gnu qemu-user    # cross build for the target, tests under emulation
  nlohmann-json3-dev libpng-dev      # camera-host register maps, flicker-sim images
  libplplot-dev plplot-driver-cairo fonts-dejavu-core  # flicker-sim pictures: PLplot, its cairo driver, a font
  clang libclang-rt-14-dev           # libFuzzer targets
  libbenchmark-dev libfftw3-dev libkissfft-dev  # benchmarks (reference FFTs are bench-only)
  valgrind                           # instruction counts of the benchmarks (callgrind)
  abigail-tools                      # ABI baseline check
  # the GStreamer element, its tests (GstHarness) and the end-to-end pipeline
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)
# The element for the target: headers, .pc files and the cross pkg-config come with
# libgstreamer1.0-dev:arm64, the video library with the runtime package.
target_arch=arm64
target_packages=(
  "libgstreamer1.0-dev:${target_arch}" "libgstreamer-plugins-base1.0-0:${target_arch}"
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}" "${target_packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing OS packages: ${missing[*]}" >&2
  if ! dpkg --print-foreign-architectures | grep -qx "$target_arch"; then
    echo "add the target architecture first: sudo dpkg --add-architecture $target_arch" >&2
  fi
  echo "install them with: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
if ! dpkg --print-foreign-architectures | grep -qx "$target_arch"; then
  echo "adding the foreign architecture $target_arch"
  dpkg --add-architecture "$target_arch"
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# Packages of both architectures must be of one version, so an install may also bring native
# packages up to the version the arm64 ones have.
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
