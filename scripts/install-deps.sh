#!/usr/bin/env bash
# Installs the OS packages the build, the tests, the demonstration, the benchmarks and the
# fuzzers need, when they are missing. Needs root for the install (as on CI); prints what is
# missing otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev googletest            # GoogleTest: native package, and sources for aarch64
  g++-aarch64-linux-gnu qemu-user    # cross build for the target, tests under emulation
  nlohmann-json3-dev libpng-dev      # camera-host register maps, flicker-sim images
  libplplot-dev plplot-driver-cairo fonts-dejavu-core  # flicker-sim pictures: PLplot, its cairo driver, a font
  clang libclang-rt-14-dev           # libFuzzer targets
  libbenchmark-dev libfftw3-dev libkissfft-dev  # benchmarks (reference FFTs are bench-only)
  abigail-tools                      # ABI baseline check
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing OS packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
