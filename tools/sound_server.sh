# Sourced by the test script: a private PulseAudio daemon whose only sink is
# a null sink, so that tests can record what the program plays.
HALVORINE_TEST_SINK=halvorine_test

start_sound_server() {
  HALVORINE_PULSE_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR=$HALVORINE_PULSE_DIR
  export PULSE_SERVER=unix:$HALVORINE_PULSE_DIR/native
  export HALVORINE_TEST_SINK
  # norewinds: without it the sink's position stalls for a while at start.
  # Kept off any session bus (a desktop's, or one a bus library starts for the
  # display): a second daemon on a bus cannot take its name there and quits.
  DBUS_SESSION_BUS_ADDRESS=disabled: DISPLAY= pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 --disallow-exit=no \
    -L "module-null-sink sink_name=$HALVORINE_TEST_SINK norewinds=1 format=s16le rate=44100 channels=2" \
    -L "module-native-protocol-unix socket=$HALVORINE_PULSE_DIR/native auth-anonymous=1" \
    </dev/null >"$HALVORINE_PULSE_DIR/log" 2>&1 &
  HALVORINE_PULSE_PID=$!
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "PulseAudio did not start:" >&2
  cat "$HALVORINE_PULSE_DIR/log" >&2
  return 1
}

stop_sound_server() {
  if [ -n "${HALVORINE_PULSE_PID:-}" ]; then
    kill "$HALVORINE_PULSE_PID" 2>/dev/null || true
    wait "$HALVORINE_PULSE_PID" 2>/dev/null || true
    HALVORINE_PULSE_PID=
    rm -rf "$HALVORINE_PULSE_DIR"
  fi
}
