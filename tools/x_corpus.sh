#!/usr/bin/env bash
# Gathers .x meshes written by other programs into $1 (default
# build-x-corpus), for the mesh reader's comparison with an independent
# reader (tests/x_corpus_test.cpp): the test models of the Open Asset Import
# Library, from Debian's source package "assimp" (through apt from a private
# list of Debian's deb-src archive, checked against its signed index; the
# system's apt settings are not touched). Does nothing when they are there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-$root/build-x-corpus}
[ -f "$corpus/gathered" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts"
cat >"$work/apt/parts/debian-src.sources" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt/parts"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o Debug::NoLocking=1
  -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update >/dev/null
(cd "$work" && apt-get "${apt_options[@]}" source --download-only assimp >/dev/null 2>&1)
archive=$(find "$work" -maxdepth 1 -name 'assimp_*.orig.tar.*' | head -n 1)
[ -n "$archive" ] || { echo "assimp's source package could not be fetched" >&2; exit 1; }
mkdir -p "$corpus"
tar -xf "$archive" -C "$work" --wildcards '*/test/models/X/*'
find "$work" -path '*/test/models/X/*' -type f \( -iname '*.x' \) -exec cp {} "$corpus/" \;
echo "$(basename "$archive")" >"$corpus/gathered"
echo "$(find "$corpus" -iname '*.x' | wc -l) meshes in $corpus"
