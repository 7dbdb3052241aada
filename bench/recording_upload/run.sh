#!/usr/bin/env bash
# Upload benchmark: the stand-in build of the application uploads a 600 MB file from its recordings
# folder through uploadFileResumable and the bridge's chunk reads, against the stand-in on its
# fixed port, side by side with its anchors: a plain tus client on Node's fetch uploading the same
# file to the same stand-in, and dd copying it into the stand-in's storage folder. Prints time and
# CPU (every process of the app's tree, and the stand-in) as ratios to the anchors, and the
# resident memory of the app's processes and the stand-in per quarter of the upload.
#   bench/recording_upload/run.sh [BUILD_DIR]      (SIZE_MB=600 and ROUNDS=2 by default: two app
#   runs, each between two runs of the client; under Xvfb if no display)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-${VELKA_BUILD_DIR:-build}}
app=$build/tools/velka-standin/velka-standin
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
[ -x "$app" ] || cmake --build "$build" --target velka-standin >/dev/null

{ read -r url; read -r key; } < <("$app" --service)
# The stand-in build's port is fixed: a run holds its lock while it owns the stand-in there.
exec 9>"${TMPDIR:-/tmp}/velka-standin-${url##*:}.lock"
flock 9
NO_AT_BRIDGE=1 node_modules/.bin/vite-node bench/recording_upload/upload_bench.ts -- \
  "$app" "$url" "$key" "${SIZE_MB:-600}" "${ROUNDS:-2}"
