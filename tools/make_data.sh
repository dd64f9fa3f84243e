#!/usr/bin/env bash
# Regenerates the files in data/ (pictures, icons, music). The build does
# not need this: its output is committed. Needs the packages of
# install_packages.sh (Qt, lame).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$root/tools/make_data" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/make_data" "$root/data"
# Constant bit rate with lame's Info header, so that players know the duration.
lame --quiet -b 160 -q 2 "$root/data/Drennow.wav" "$root/data/Drennow.mp3"
rm -f "$root/data/Drennow.wav"
echo "wrote $root/data/Drennow.mp3"
