#!/usr/bin/env bash
# Checks the C++ formatting, configures, builds in parallel and runs every test suite: the unit
# tests, the audio tests (each program starts a private PulseAudio server), the GUI tests under
# Xvfb, the end-to-end runs of the stand-in build (Xvfb; each program starts a private PulseAudio
# server too), the upload benchmark, and the web tests (which check the web formatting).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VELKA_BUILD_DIR:-build}
jobs=$(nproc)

status=0

echo "== C++ formatting (clang-format)"
find src tests tools bench config -path tools/service-standin -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror || status=1

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$jobs"

run_ctest() {
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 "$@" || status=1
}

echo "== unit tests"
run_ctest -L unit

echo "== audio tests (each program on a PulseAudio server of its own)"
run_ctest -L audio

echo "== gui tests (Xvfb)"
NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure --timeout 300 -L gui || status=1

echo "== e2e tests (the stand-in build under Xvfb)"
NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure --timeout 600 -L e2e || status=1

echo "== upload benchmark (prints its figures; fails only when the upload does)"
bench/recording_upload/run.sh "$build" || status=1

if [ -f package.json ] && grep -q '"test"' package.json; then
  echo "== web tests"
  (cd "$root" && npm test --silent) || status=1
fi

exit $status
