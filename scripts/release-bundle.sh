#!/usr/bin/env bash
# Cross-builds the libraries for aarch64 in release mode, installs them into a staging folder,
# strips them and packs dist/camera-stack-<version>-aarch64.tar.gz with a MANIFEST (file name,
# size, SHA-256 and, for each library, its exported symbols).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

preset=aarch64-release
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"

version=$(sed -n 's/^ *VERSION \([0-9.]*\).*/\1/p;s/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt | head -1)
name=camera-stack-${version}-aarch64
stage=build/${preset}/stage/${name}
rm -rf "build/${preset}/stage"
cmake --install "build/${preset}" --prefix "$stage" >/dev/null

find "$stage" -name '*.so.*' -type f -exec aarch64-linux-gnu-strip --strip-unneeded {} +

manifest=$stage/MANIFEST
{
  echo "# ${name}: file, size in bytes, SHA-256"
  (cd "$stage" && find . -type f ! -name MANIFEST | sort | while read -r f; do
    printf '%s %s %s\n' "${f#./}" "$(stat -c %s "$f")" "$(sha256sum "$f" | cut -d' ' -f1)"
  done)
  echo
  echo "# exported symbols"
  (cd "$stage" && find . -name '*.so.*' -type f | sort | while read -r f; do
    syms=$(readelf --dyn-syms --wide "$f" | awk '$5 != "LOCAL" && $7 != "UND" && $8 != "" && $1 ~ /^[0-9]+:$/ {print $8}' | sort | tr '\n' ' ')
    printf '%s: %s\n' "${f#./}" "$syms"
  done)
} > "$manifest"

mkdir -p dist
tar -C "$(dirname "$stage")" -czf "dist/${name}.tar.gz" "$name"
cat "$manifest"
echo "bundle: dist/${name}.tar.gz"
