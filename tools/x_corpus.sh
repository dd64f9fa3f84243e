#!/usr/bin/env bash
# Gathers .x meshes written by other programs into $1 (default
# build-x-corpus), for the mesh reader's comparison with an independent
# reader (tests/x_corpus_test.cpp): the test models of the Open Asset Import
# Library, from Debian's source package "assimp" (tools/debian_source.sh).
# Does nothing when they are there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-$root/build-x-corpus}
[ -f "$corpus/gathered" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/tools/debian_source.sh"
debian_source_setup "$work"
(cd "$work" && debian_source --download-only assimp)
archive=$(find "$work" -maxdepth 1 -name 'assimp_*.orig.tar.*' | head -n 1)
[ -n "$archive" ] || { echo "assimp's source package could not be fetched" >&2; exit 1; }
mkdir -p "$corpus"
tar -xf "$archive" -C "$work" --wildcards '*/test/models/X/*'
find "$work" -path '*/test/models/X/*' -type f \( -iname '*.x' \) -exec cp {} "$corpus/" \;
echo "$(basename "$archive")" >"$corpus/gathered"
echo "$(find "$corpus" -iname '*.x' | wc -l) meshes in $corpus"
