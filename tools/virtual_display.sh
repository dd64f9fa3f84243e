# Sourced by the run and test scripts: a private X display (Xvfb) for
# machines without one, stopped again when the calling script ends.
start_virtual_display() {
  local size=${1:-1024x768x24}
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  # The server's own messages (a refused client says why there) are kept.
  HALVORINE_XVFB_LOG=$(mktemp "${TMPDIR:-/tmp}/halvorine-xvfb.XXXXXX.log")
  export HALVORINE_XVFB_LOG
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp +extension RANDR 3>"$fifo" >"$HALVORINE_XVFB_LOG" 2>&1 &
  HALVORINE_XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || { echo "Xvfb did not start" >&2; rm -f "$fifo"; return 1; }
  rm -f "$fifo"
  export DISPLAY=":$number"
  # The server's own screen saver would blank screenshots taken in a long run.
  xset s off -dpms 2>/dev/null || xset s off
}

stop_virtual_display() {
  if [ -n "${HALVORINE_XVFB_PID:-}" ]; then
    kill "$HALVORINE_XVFB_PID" 2>/dev/null || true
    wait "$HALVORINE_XVFB_PID" 2>/dev/null || true
    HALVORINE_XVFB_PID=
  fi
}
