#!/usr/bin/env bash
# Cross-compiles the Windows program with mingw-w64 into build-windows/ (or
# $1): Tavrin.scr and its data files in build-windows/program, and to hand
# out, a zip of that folder and the installer Halvorine-Setup.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install_packages.sh"
build=${1:-$root/build-windows}
shift || true
deps="$root/build-windows-deps-i686"
bash "$root/tools/windows_deps.sh" "$deps"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DHALVORINE_WINDOWS_DEPS="$deps" -DCMAKE_PREFIX_PATH="$deps" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build"
# The folder to hand out: the program and its data files, as a zip.
rm -rf "$build/Halvorine" "$build/Halvorine-Windows.zip"
cp -r "$build/program" "$build/Halvorine"
(cd "$build" && cmake -E tar cf Halvorine-Windows.zip --format=zip -- Halvorine)
rm -rf "$build/Halvorine"
# The installer: the program folder's files, installed and uninstalled one
# by one (the uninstaller removes only what it installed).
mkdir -p "$build/installer"
: >"$build/installer/Files.nsh"
: >"$build/installer/Uninstall-Files.nsh"
for file in "$build/program"/*; do
  name=$(basename "$file")
  printf 'File "%s"\n' "$file" >>"$build/installer/Files.nsh"
  printf 'Delete "$INSTDIR\\%s"\n' "$name" >>"$build/installer/Uninstall-Files.nsh"
done
makensis -V2 -DBUILD="$build" "$root/app/windows/installer/Halvorine.nsi" >/dev/null
echo "Windows program: $build/program/Tavrin.scr; to hand out: $build/Halvorine-Windows.zip, $build/Halvorine-Setup.exe"
