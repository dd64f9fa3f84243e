#!/usr/bin/env bash
# The Windows program's start with and without music, under Wine on a
# virtual display: from starting "Tavrin.scr /S" to the first panorama
# frame, in turns (bench_start), with the music file there and with it
# gone. The music's graph is built on a thread of its own after the first
# frame, so the ratio should stay near 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release | tail -n 1
bash "$root/tools/build_windows.sh" "$root/build-windows" >/dev/null
work=$(mktemp -d)
source "$root/tools/virtual_display.sh"
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  stop_virtual_display
  rm -rf "$work"
}
trap cleanup EXIT
start_virtual_display 1280x720x24
export HOME=$work WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset PULSE_SERVER
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/.asoundrc"
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXVidMode /t REG_SZ /d N /f >/dev/null 2>&1
rm -f "$WINEPREFIX/drive_c/windows/system32/d3d8.dll"

program="$root/build-windows/program"
wine "$program/Tavrin.scr" /A
# The music setting names a file that one start finds and the other does not.
cp "$program/Drennow.mp3" "$work/kept.mp3"
wine reg add 'HKCU\Software\Orrindale\Mirello' /v MP3File /t REG_SZ /d "Z:${work//\//\\}\\music.mp3" /f >/dev/null 2>&1
cat >"$work/with-music" <<SCRIPT
#!/bin/sh
cp "$work/kept.mp3" "$work/music.mp3"
exec wine "$program/Tavrin.scr" "\$@"
SCRIPT
cat >"$work/without-music" <<SCRIPT
#!/bin/sh
rm -f "$work/music.mp3"
exec wine "$program/Tavrin.scr" "\$@"
SCRIPT
chmod +x "$work/with-music" "$work/without-music"
"$root/build-bench/bench/bench_start" "$work/with-music" "$work/without-music" "${1:-7}" \
  "the first frame, music playing" "the first frame, no music"
