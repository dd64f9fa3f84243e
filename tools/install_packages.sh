#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Halvorine needs.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config dpkg-dev file
  qt6-base-dev libqt6opengl6-dev libgl-dev libegl-dev
  libsqlite3-dev sqlite3
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  libjpeg62-turbo-dev zlib1g-dev libpng-dev libwebp-dev libheif-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxrandr-dev libxinerama-dev libxss-dev libxtst-dev libxext-dev libxfixes-dev
  libgtest-dev libgmock-dev
  # run
  libgl1-mesa-dri gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  fonts-liberation fonts-dejavu-core
  # virtual display, input and sound for tests and headless runs
  webp libheif-examples locales xvfb xdotool x11-utils x11-xserver-utils xdg-utils imagemagick libjpeg-turbo-progs
  lame sox pulseaudio pulseaudio-utils xscreensaver assimp-utils
  # fuzzing: clang with libFuzzer and the sanitizers' runtime
  clang libclang-rt-14-dev
  # benchmarks: another picture shrinker to measure against
  libvips-tools
  # other desktops: several monitors (Xephyr), a Wayland session, Qt's Wayland platform
  xserver-xephyr weston qt6-wayland
  # the Windows build (cross-compiled) and its tests under Wine
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev nasm googletest wine wine64
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
