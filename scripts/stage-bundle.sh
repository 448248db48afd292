#!/usr/bin/env bash
# Lays out a release bundle from a build: installs it into STAGE, strips the libraries (the
# GStreamer plug-in among them) and behaviour-check, links selftest.sh at the top, and writes the
# MANIFEST (file name, size, SHA-256 and, for each library, its exported symbols). Used by
# release-bundle.sh and by the test that unpacks a bundle and runs its self-test.
# Usage: scripts/stage-bundle.sh BUILD_DIR STAGE [STRIP]   (STRIP: default aarch64-linux-gnu-strip)
# STAGE must not exist yet: the bundle is laid out in a directory of its own.
set -euo pipefail
usage="usage: scripts/stage-bundle.sh BUILD_DIR STAGE [STRIP]"
case "${1:-}" in
  -h | --help) echo "$usage"; exit 0 ;;
esac
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "$usage" >&2
  exit 2
fi
build=$1 stage=$2 strip=${3:-aarch64-linux-gnu-strip}
name=$(basename "$stage")
if [ ! -f "$build/cmake_install.cmake" ]; then
  echo "stage-bundle.sh: $build is not a configured build directory" >&2
  exit 2
fi
if [ -e "$stage" ] || [ -L "$stage" ]; then
  echo "stage-bundle.sh: $stage exists; name a directory that does not" >&2
  exit 2
fi

cmake --install "$build" --prefix "$stage" >/dev/null
# The libraries, and the GStreamer plug-in where the build has one (lib/gstreamer-1.0/).
libraries() { find "$1" -type f \( -name '*.so.*' -o -path '*/gstreamer-1.0/*.so' \) "${@:2}"; }
libraries "$stage" -exec "$strip" --strip-unneeded {} +
# A plain strip keeps the dynamic symbols behaviour-check exports for the libraries to bind to.
"$strip" "$stage/bin/behaviour-check"
ln -s share/camera-stack/selftest.sh "$stage/selftest.sh"

manifest=$stage/MANIFEST
{
  echo "# ${name}: file, size in bytes, SHA-256"
  (cd "$stage" && find . -type f ! -name MANIFEST | sort | while read -r f; do
    printf '%s %s %s\n' "${f#./}" "$(stat -c %s "$f")" "$(sha256sum "$f" | cut -d' ' -f1)"
  done)
  echo
  echo "# exported symbols"
  (cd "$stage" && libraries . | sort | while read -r f; do
    syms=$(readelf --dyn-syms --wide "$f" | awk '$5 != "LOCAL" && $7 != "UND" && $8 != "" && $1 ~ /^[0-9]+:$/ {print $8}' | sort | tr '\n' ' ')
    printf '%s: %s\n' "${f#./}" "$syms"
  done)
} > "$manifest"
