#!/usr/bin/env bash
# The real cost of a take: velka-invoke records SECONDS of audio against a private PulseAudio test
# server while tones play into the microphone and the speakers, once with the microphone alone and
# once with system audio, next to an idle velka-invoke that only sleeps as long. Prints the least
# CPU time (user + system) of RUNS runs of each, per second of audio, the take's own share of a
# core (its CPU minus the idle process's), its ratio to the idle process, and the wake-ups per
# second of each thread in the steady middle of the run.
#   bench/recording/take_cpu.sh [BUILD_DIR]   (default: build; SECONDS_OF_AUDIO=30 RUNS=3)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-${VELKA_BUILD_DIR:-build}}
seconds=${SECONDS_OF_AUDIO:-30}
runs=${RUNS:-3}
invoke=$build/tools/velka-invoke
[ -x "$invoke" ] || cmake --build "$build" --target velka-invoke >/dev/null

work=$(mktemp -d)
source scripts/pulse-test-server.sh
trap 'kill $(jobs -p) 2>/dev/null; pulse_test_server_stop; rm -rf "$work"' EXIT
pulse_test_server_start
export XDG_DATA_HOME=$work/data

sox -n -r 48000 -c 1 -b 16 "$work/mic.wav" synth $((seconds * runs * 3 + 60)) sine 440 vol 0.3
sox -n -r 48000 -c 2 -b 16 "$work/spk.wav" synth $((seconds * runs * 3 + 60)) sine 1000 vol 0.3
paplay --device=mic "$work/mic.wav" &
paplay --device=spk "$work/spk.wav" &
sleep 0.5

# thread_counts PID: one line per thread, "id name voluntary+involuntary-switches".
thread_counts() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v id="${task##*/}" '/^Name:/ { name = $2 } /ctxt_switches/ { n += $2 }
      END { if (name != "") print id, name, n }' "$task/status" 2>/dev/null || true
  done
}

# sample_wakeups OUT: waits for this shell's velka-invoke child, then writes the wake-ups per
# second of each thread name (threads that lived through the span) from two seconds in to one
# second before the end.
sample_wakeups() {
  local out=$1 pid=
  while [ -z "$pid" ]; do
    pid=$(pgrep -P $$ -x velka-invoke || true)
    sleep 0.05
  done
  sleep 2
  thread_counts "$pid" >"$out.first"
  sleep $((seconds - 3))
  thread_counts "$pid" >"$out.last"
  awk -v span=$((seconds - 3)) 'NR == FNR { first[$1] = $3; next }
    $1 in first { rate[$2] += ($3 - first[$1]) / span }
    END { for (n in rate) printf "%s=%.0f ", n, rate[n] }' "$out.first" "$out.last" >"$out"
}

# measure KIND SCRIPT: runs velka-invoke on SCRIPT $runs times; prints KIND, the least CPU time in
# seconds and that run's wake-ups per thread.
measure() {
  local kind=$1 script=$2 best= best_wakeups=
  for run in $(seq "$runs"); do
    sample_wakeups "$work/wakeups" &
    local sampler=$!
    TIMEFORMAT='%3U %3S'
    { time "$invoke" - <"$script" >"$work/answers" 2>/dev/null; } 2>"$work/times"
    wait "$sampler"
    if grep -q '^err ' "$work/answers"; then
      echo "$kind: $(grep '^err ' "$work/answers")" >&2
      exit 1
    fi
    read -r user system <"$work/times"
    local cpu
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
    if [ -z "$best" ] || awk -v a="$cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$cpu
      best_wakeups=$(cat "$work/wakeups")
    fi
  done
  echo "$kind $best $best_wakeups"
}

printf 'sleep %s\n' "$seconds" >"$work/idle.velka"
for system_audio in false true; do
  printf '%s\n' "start_recording {\"captureSystemAudio\":$system_audio}" "sleep $seconds" \
    "stop_recording {}" >"$work/take-$system_audio.velka"
done

measure idle "$work/idle.velka" >"$work/results"
measure microphone "$work/take-false.velka" >>"$work/results"
measure system-audio "$work/take-true.velka" >>"$work/results"

echo "A ${seconds} s take through velka-invoke, least CPU of $runs runs (user + system)"
awk -v seconds="$seconds" '
  NR == 1 { idle = $2 }
  {
    per_second = $2 / seconds * 1000
    printf "%-13s %7.3f s CPU  %6.2f ms per s of audio", $1, $2, per_second
    if (NR == 1) printf "  (baseline)\n"
    else printf "  = %.2f x idle; the take itself: %.3f %% of a core\n", $2 / idle,
                ($2 - idle) / seconds * 100
    wakeups[NR] = $1 ":"
    for (i = 3; i <= NF; ++i) wakeups[NR] = wakeups[NR] " " $i
  }
  END {
    print "wake-ups per second by thread (steady middle of the best run):"
    for (i = 1; i <= NR; ++i) print "  " wakeups[i]
  }' "$work/results"
