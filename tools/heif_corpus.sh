#!/usr/bin/env bash
# Gathers HEIC files written and collected by others into $1 (default
# build-heif-corpus), for the picture reader's test against the HEIF
# library's own tool (tests/heif_corpus_test.cpp): the test files of
# libheif's fuzzing corpus, valid pictures and the damaged files its
# maintainers were sent, from Debian's source package "libheif"
# (tools/debian_source.sh). Does nothing when they are there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-$root/build-heif-corpus}
[ -f "$corpus/gathered" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/tools/debian_source.sh"
debian_source_setup "$work"
(cd "$work" && debian_source --download-only libheif)
archive=$(find "$work" -maxdepth 1 -name 'libheif_*.orig.tar.*' | head -n 1)
[ -n "$archive" ] || { echo "libheif's source package could not be fetched" >&2; exit 1; }
mkdir -p "$corpus"
tar -xf "$archive" -C "$work" --wildcards '*/fuzzing/corpus/*'
find "$work" -path '*/fuzzing/corpus/*' -type f -iname '*.heic' -exec cp {} "$corpus/" \;
echo "$(basename "$archive")" >"$corpus/gathered"
echo "$(find "$corpus" -iname '*.heic' | wc -l) HEIC files in $corpus"
