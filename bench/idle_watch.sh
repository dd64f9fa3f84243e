#!/usr/bin/env bash
# halvorine-idle on an X11 session (Xvfb): the time from the idle limit to
# the screen saver's first frame, against the same program started directly
# (its start to first frame); and the processor time the watch takes over a
# minute of waiting, with the user active for the first half (it must sleep
# on the server's alarms, not poll).
# Usage: bench/idle_watch.sh [BUILD]   (default build/, after tools/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
program="$build/program"
work=$(mktemp -d)
source "$root/tools/virtual_display.sh"
trap 'kill ${idle_pid:-} 2>/dev/null; stop_virtual_display; rm -rf "$work"' EXIT
start_virtual_display 1024x768x24
export XDG_CONFIG_HOME="$work/config"
"$program/Tavrin.scr" /A
now_ns() { python3 -c 'import time; print(time.monotonic_ns())'; }
first_frame_ns() {  # first_frame_ns LOG: the first presentation's time
  for _ in $(seq 600); do [ -s "$1" ] && break; sleep 0.05; done
  head -n 1 "$1"
}
end_run() {
  local window
  window=$(xdotool search --sync --name "Loading Halvorine..." | head -1)
  xdotool windowfocus --sync "$window" key Escape
  while pgrep -f "$program/Tavrin.scr /S" >/dev/null; do sleep 0.05; done
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

runs=5
limit_s=2
echo "== from the idle limit ($limit_s s) to the first frame, $runs runs, against a direct start"
: >"$work/idle_ms"
: >"$work/direct_ms"
for run in $(seq "$runs"); do
  log="$work/frames-idle-$run"
  xdotool mousemove $((10 + run)) 10  # a real move: the pointer may be at the last place
  moved=$(now_ns)
  HALVORINE_FRAME_LOG="$log" "$program/halvorine-idle" --after "${limit_s}s" 2>/dev/null &
  idle_pid=$!
  first=$(first_frame_ns "$log")
  echo $(((first - moved) / 1000000 - limit_s * 1000)) >>"$work/idle_ms"
  end_run
  kill "$idle_pid"
  wait "$idle_pid" 2>/dev/null || true

  log="$work/frames-direct-$run"
  started=$(now_ns)
  HALVORINE_FRAME_LOG="$log" "$program/Tavrin.scr" /S &
  direct_pid=$!
  first=$(first_frame_ns "$log")
  echo $(((first - started) / 1000000)) >>"$work/direct_ms"
  end_run
  wait "$direct_pid" || true
done
idle_ms=$(median <"$work/idle_ms")
direct_ms=$(median <"$work/direct_ms")
echo "idle limit to first frame: median ${idle_ms} ms ($(tr '\n' ' ' <"$work/idle_ms")ms)"
echo "direct start to first frame: median ${direct_ms} ms ($(tr '\n' ' ' <"$work/direct_ms")ms)"
echo "ratio: $(awk -v a="$idle_ms" -v b="$direct_ms" 'BEGIN {printf "%.2f", a / b}')x"

echo "== processor time of the waiting watch over 60 s (30 s with the pointer moving every 100 ms)"
"$program/halvorine-idle" --after 10 2>/dev/null &
idle_pid=$!
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$idle_pid/stat"; }
before=$(ticks)
end=$(($(date +%s) + 30))
step=0
while [ "$(date +%s)" -lt "$end" ]; do
  xdotool mousemove $((20 + step % 2 * 40)) 40
  step=$((step + 1))
  sleep 0.1
done
sleep 30
after=$(ticks)
hz=$(getconf CLK_TCK)
echo "halvorine-idle: $(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN {printf "%.3f", t / hz}') s of processor time in 60 s ($step pointer moves)"
