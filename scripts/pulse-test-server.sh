# Sourced by scripts: a private, headless PulseAudio server with the devices of
# tests/support/pulse-test-server.pa (sink "spk", the default sink; sink "mic", whose monitor is the
# default source). pulse_test_server_start exports PULSE_SERVER; pulse_test_server_stop ends it.
# The test programs of the "audio" label start servers of their own (tests/support).

pulse_test_server_start() {
  local config
  config="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/support/pulse-test-server.pa"
  PULSE_TEST_DIR=$(mktemp -d /tmp/velka-pulse.XXXXXX)
  chmod 700 "$PULSE_TEST_DIR"
  mkdir -p "$PULSE_TEST_DIR/home"
  XDG_RUNTIME_DIR=$PULSE_TEST_DIR HOME=$PULSE_TEST_DIR/home \
    pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=no -n \
    -F "$config" -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_TEST_DIR/native" \
    --log-target=stderr --log-level=error 2>"$PULSE_TEST_DIR/server.log" &
  PULSE_TEST_PID=$!
  export PULSE_SERVER=unix:$PULSE_TEST_DIR/native
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.05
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
