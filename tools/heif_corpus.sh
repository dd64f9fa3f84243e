#!/usr/bin/env bash
# Gathers HEIC files written and collected by others into $1 (default
# build-heif-corpus), for the picture reader's test against the HEIF
# library's own tool (tests/heif_corpus_test.cpp): the test files of
# libheif's fuzzing corpus, valid pictures and the damaged files its
# maintainers were sent, from Debian's source package "libheif"
# (tools/debian_source.sh). Does nothing when they are there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/debian_source.sh"
debian_source_gather libheif '*/fuzzing/corpus/*' '*.heic' "${1:-$root/build-heif-corpus}"
