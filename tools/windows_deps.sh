#!/usr/bin/env bash
# Builds the picture libraries of the Windows program from Debian's own
# source packages (the versions Linux builds use): libjpeg-turbo, libpng,
# libwebp, libheif with its HEVC decoder libde265, and the XML parser expat
# (for the photos' XMP metadata), cross-compiled with
# mingw-w64 into static libraries under $1
# (default build-windows-deps-i686). The sources come through apt from a private
# list of Debian's deb-src archive (tools/debian_source.sh). Does nothing for
# a library already there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-$root/build-windows-deps-i686}
wanted=()
[ -f "$prefix/lib/libjpeg.a" ] || wanted+=(libjpeg-turbo)
[ -f "$prefix/lib/libpng16.a" ] || [ -f "$prefix/lib/libpng.a" ] || wanted+=(libpng1.6)
[ -f "$prefix/lib/libwebpdecoder.a" ] || wanted+=(libwebp)
[ -f "$prefix/lib/libde265.a" ] || wanted+=(libde265)
[ -f "$prefix/lib/libheif.a" ] || wanted+=(libheif)
[ -f "$prefix/lib/libexpat.a" ] || wanted+=(expat)
[ ${#wanted[@]} -eq 0 ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/tools/debian_source.sh"
debian_source_setup "$work"

# build NAME SOURCE-FOLDER-PATTERN CMAKE-OPTIONS...
build() {
  local name=$1 pattern=$2
  shift 2
  (cd "$work" && debian_source "$name")
  local source_dir
  source_dir=$(find "$work" -maxdepth 1 -type d -name "$pattern" | head -n 1)
  [ -n "$source_dir" ] || { echo "$name's source package could not be fetched" >&2; exit 1; }
  # Some keep the library in a folder of its name (expat).
  [ -f "$source_dir/CMakeLists.txt" ] || source_dir=$source_dir/$name
  cmake -S "$source_dir" -B "$work/build-$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DHALVORINE_WINDOWS_DEPS="$prefix" "$@" >"$work/configure-$name.log" 2>&1 ||
    { cat "$work/configure-$name.log" >&2; exit 1; }
  cmake --build "$work/build-$name" --target install >"$work/build-$name.log" 2>&1 ||
    { tail -n 30 "$work/build-$name.log" >&2; exit 1; }
  echo "$(basename "$source_dir") for Windows in $prefix"
}

for name in "${wanted[@]}"; do
  case $name in
    libjpeg-turbo)
      build libjpeg-turbo 'libjpeg-turbo-*' -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DCMAKE_ASM_NASM_COMPILER=nasm ;;
    libpng1.6)
      build libpng1.6 'libpng1.6-*' -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_USE_STATIC_LIBS=ON ;;
    libwebp)
      build libwebp 'libwebp-*' -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
        -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
        -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF ;;
    libde265)
      build libde265 'libde265-*' -DBUILD_SHARED_LIBS=OFF -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF ;;
    libheif)
      # Decoding HEVC only, through libde265; no plug-ins loaded at run time.
      build libheif 'libheif-*' -DBUILD_SHARED_LIBS=OFF -DWITH_LIBDE265=ON -DWITH_X265=OFF -DWITH_AOM_DECODER=OFF \
        -DWITH_AOM_ENCODER=OFF -DWITH_DAV1D=OFF -DWITH_RAV1E=OFF -DWITH_SvtEnc=OFF -DWITH_EXAMPLES=OFF \
        -DWITH_GDK_PIXBUF=OFF -DENABLE_PLUGIN_LOADING=OFF -DWITH_FUZZERS=OFF ;;
    expat)
      # No document types (XMP has none; the reader refuses them): Debian's
      # patches test XML_DTD's value, which expat's CMake build leaves empty.
      build expat 'expat-*' -DEXPAT_DTD=OFF -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
        -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF ;;
  esac
done
