#!/usr/bin/env bash
# Sets everything up, builds, and runs the screen saver full screen (/S)
# with the default panoramas. On a machine without a display it runs it on
# a virtual display for a few seconds and saves a screenshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh" "$root/build" >/dev/null
program="$root/build/program/Tavrin.scr"

if [ -n "${DISPLAY:-}" ]; then
  exec "$program" /S
fi

source "$root/tools/virtual_display.sh"
trap stop_virtual_display EXIT
start_virtual_display 1280x720x24
"$program" /S &
pid=$!
sleep "${HALVORINE_RUN_SECONDS:-6}"
shot="$root/build/screenshot.png"
import -window root "$shot"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "No display here: ran Halvorine on a virtual display; screenshot saved to $shot"
