#!/usr/bin/env bash
# Cross-compiles the Windows program with mingw-w64 into build-windows/ (or
# $1): Tavrin.scr and its data files in build-windows/program, and a zip of
# that folder ready to hand out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install_packages.sh"
build=${1:-$root/build-windows}
shift || true
deps="$root/build-windows-deps"
bash "$root/tools/windows_deps.sh" "$deps"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DHALVORINE_WINDOWS_DEPS="$deps" -DCMAKE_PREFIX_PATH="$deps" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build"
# The folder to hand out: the program and its data files, as a zip.
rm -rf "$build/Halvorine" "$build/Halvorine-Windows.zip"
cp -r "$build/program" "$build/Halvorine"
(cd "$build" && cmake -E tar cf Halvorine-Windows.zip --format=zip -- Halvorine)
rm -rf "$build/Halvorine"
echo "Windows program: $build/program/Tavrin.scr; to hand out: $build/Halvorine-Windows.zip"
