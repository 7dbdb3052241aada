#!/usr/bin/env bash
# Idle benchmark: the stand-in build on its signed-out page against a minimal WebKitGTK window with
# a static page (idle-anchor), started in turn, with a private PulseAudio server as a desktop has:
# start to first painted page, idle CPU and wake-ups of each program's whole process tree, and
# its memory (PSS); prints the medians with their ratios.
#   bench/idle/run.sh [BUILD_DIR]      (RUNS=3 SETTLE_SECONDS=15 IDLE_SECONDS=20 by default; under
#                                      Xvfb if no display)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-${VELKA_BUILD_DIR:-build}}
app=$build/tools/velka-standin/velka-standin
anchor=$build/bench/idle/idle-anchor
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
[ -x "$app" ] && [ -x "$anchor" ] || cmake --build "$build" --target velka-standin idle-anchor >/dev/null

source scripts/pulse-test-server.sh
trap pulse_test_server_stop EXIT
pulse_test_server_start

{ read -r url; read -r key; } < <("$app" --service)
# The stand-in build's port is fixed: a run holds its lock while it owns the stand-in there.
exec 9>"${TMPDIR:-/tmp}/velka-standin-${url##*:}.lock"
flock 9
NO_AT_BRIDGE=1 node_modules/.bin/vite-node bench/idle/idle_bench.ts -- "$app" "$anchor" "$url" "$key"
