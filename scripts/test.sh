#!/usr/bin/env bash
# Checks the C++ formatting, configures, builds in parallel and runs every test suite: the unit
# tests, those of the code that takes outside input once more under AddressSanitizer and
# UndefinedBehaviorSanitizer with a longer fuzz pass, the audio tests (each program starts a
# private PulseAudio server), the GUI tests under Xvfb, the end-to-end runs of the stand-in build
# (Xvfb; each program starts a private PulseAudio server too), the benchmarks (each prints its
# figures beside its anchor's and fails only when the work does), and
# the web tests (which check the web formatting).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VELKA_BUILD_DIR:-build}
sanitize_build=${VELKA_SANITIZE_BUILD_DIR:-build-sanitize}
jobs=$(nproc)

status=0

echo "== C++ formatting (clang-format)"
find src tests tools bench config -path tools/service-standin -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror || status=1

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The sanitizer build holds only what its unit label runs. Both builds run side by side; each
# starts new jobs only while the machine's load allows.
cmake -S . -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKA_SANITIZE=ON \
  -DVELKA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" -- -l "$jobs" &
main_build=$!
cmake --build "$sanitize_build" --parallel "$jobs" --target velka_unit_tests -- -l "$jobs" &
sanitized_build=$!
wait "$main_build"
wait "$sanitized_build"

run_ctest() {
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 "$@" || status=1
}

echo "== unit tests"
run_ctest -L unit

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 VELKA_FUZZ_SCALE=10 \
  ctest --test-dir "$sanitize_build" --output-on-failure --parallel "$jobs" --timeout 600 -L unit ||
  status=1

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

echo "== take benchmark against two parecord (prints its figures; fails only when a take does)"
RUNS=1 bench/recording/take_cpu.sh "$build" || status=1

echo "== idle benchmark (prints its figures; fails only when a program does not show its page)"
IDLE_SECONDS=15 bench/idle/run.sh "$build" || status=1

echo "== search, notes list and Capture tab benchmarks (print their figures; fail only when the work does)"
VELKA_SEARCH_BENCH_SNAPSHOTS=30000 "$build"/bench/activity_store/activity_search_bench || status=1
(cd "$root" && npx vite-node web/bench/notes-list-frames.ts 2000 && npx vite-node web/bench/capture-frames.ts) ||
  status=1

if [ -f package.json ] && grep -q '"test"' package.json; then
  echo "== web tests"
  (cd "$root" && npm test --silent) || status=1
fi

exit $status
