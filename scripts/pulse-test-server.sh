# Sourced by scripts: a private, headless PulseAudio server for the audio tests.
# Sink "spk" (default sink, 48 kHz stereo) and sink "mic" whose monitor is the default source, so
# `paplay --device=mic` feeds the "microphone" and playing into "spk" feeds the loopback.

pulse_test_server_start() {
  PULSE_TEST_DIR=$(mktemp -d /tmp/velka-pulse.XXXXXX)
  chmod 700 "$PULSE_TEST_DIR"
  mkdir -p "$PULSE_TEST_DIR/home"
  cat >"$PULSE_TEST_DIR/server.pa" <<PA
load-module module-native-protocol-unix socket=$PULSE_TEST_DIR/native auth-anonymous=1
load-module module-null-sink sink_name=spk rate=48000 channels=2
load-module module-null-sink sink_name=mic rate=48000 channels=1
set-default-sink spk
set-default-source mic.monitor
PA
  XDG_RUNTIME_DIR=$PULSE_TEST_DIR HOME=$PULSE_TEST_DIR/home \
    pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=no -n \
    -F "$PULSE_TEST_DIR/server.pa" --log-target=stderr --log-level=error \
    2>"$PULSE_TEST_DIR/server.log" &
  PULSE_TEST_PID=$!
  export PULSE_SERVER=unix:$PULSE_TEST_DIR/native
  for _ in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "PulseAudio test server did not start:" >&2
  cat "$PULSE_TEST_DIR/server.log" >&2
  return 1
}

pulse_test_server_stop() {
  if [ -n "${PULSE_TEST_PID:-}" ]; then
    kill "$PULSE_TEST_PID" 2>/dev/null || true
    wait "$PULSE_TEST_PID" 2>/dev/null || true
  fi
  unset PULSE_SERVER PULSE_TEST_PID
  [ -n "${PULSE_TEST_DIR:-}" ] && rm -rf "$PULSE_TEST_DIR"
}
