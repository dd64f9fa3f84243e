#!/usr/bin/env bash
# Gathers .x meshes written by other programs into $1 (default
# build-x-corpus), for the mesh reader's comparison with an independent
# reader (tests/x_corpus_test.cpp): the test models of the Open Asset Import
# Library, from Debian's source package "assimp" (tools/debian_source.sh).
# Does nothing when they are there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/debian_source.sh"
debian_source_gather assimp '*/test/models/X/*' '*.x' "${1:-$root/build-x-corpus}"
