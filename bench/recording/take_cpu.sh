#!/usr/bin/env bash
# The real cost of a take: velka-invoke records SECONDS_OF_AUDIO seconds against a private
# PulseAudio test server while tones play into the microphone and the speakers, once with the
# microphone alone and once with system audio, next to an idle velka-invoke that only sleeps as
# long. For each, the least of RUNS runs: the process's CPU per second of audio in the steady middle
# of the run (from the scheduler's per-thread run times), its CPU over the whole run (user +
# system, start and stop included), the take's own share of a core (its CPU minus the idle
# process's), its ratio to the idle process, and each thread's wake-ups and CPU per second.
#   bench/recording/take_cpu.sh [BUILD_DIR]   (default: build; SECONDS_OF_AUDIO=30 RUNS=3)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-${VELKA_BUILD_DIR:-build}}
seconds=${SECONDS_OF_AUDIO:-30}
runs=${RUNS:-3}
invoke=$build/tools/velka-invoke
[ -x "$invoke" ] || cmake --build "$build" --target velka-invoke >/dev/null
[ -r /proc/self/sched ] || {
  echo "this kernel has no /proc/<pid>/sched (CONFIG_SCHED_DEBUG)" >&2
  exit 1
}

work=$(mktemp -d)
source scripts/pulse-test-server.sh
trap 'kill $(jobs -p) 2>/dev/null; pulse_test_server_stop; rm -rf "$work"' EXIT
pulse_test_server_start
export XDG_DATA_HOME=$work/data

length=$((seconds * runs * 3 + 60))
sox -n -r 48000 -c 1 -b 16 "$work/mic.wav" synth "$length" sine 440 vol 0.3
sox -n -r 48000 -c 2 -b 16 "$work/spk.wav" synth "$length" sine 1000 vol 0.3
paplay --device=mic "$work/mic.wav" 2>/dev/null &
paplay --device=spk "$work/spk.wav" 2>/dev/null &
sleep 0.5

# thread_times PID: one line per thread, "id name context-switches cpu-milliseconds".
thread_times() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v id="${task##*/}" 'NR == 1 { name = $1 } $1 == "nr_switches" { n = $3 }
      $1 == "se.sum_exec_runtime" { ms = $3 } END { if (name != "") print id, name, n, ms }' \
      "$task/sched" 2>/dev/null || true
  done
}

# sample_threads OUT: waits for this shell's velka-invoke child, then writes its CPU in ms per
# second, then for each thread name (threads that lived through the span) its wake-ups and CPU
# per second, from two seconds in to one second before the end.
sample_threads() {
  local out=$1 pid=
  while [ -z "$pid" ]; do
    pid=$(pgrep -P $$ -x velka-invoke || true)
    sleep 0.05
  done
  sleep 2
  thread_times "$pid" >"$out.first"
  sleep $((seconds - 3))
  thread_times "$pid" >"$out.last"
  awk -v span=$((seconds - 3)) '
    NR == FNR { switches[$1] = $3; ms[$1] = $4; next }
    $1 in switches {
      wakeups[$2] += ($3 - switches[$1]) / span
      cpu[$2] += ($4 - ms[$1]) / span
      total += ($4 - ms[$1]) / span
    }
    END {
      printf "%.3f", total
      for (n in wakeups) printf " %s=%.0f/s,%.2fms", n, wakeups[n], cpu[n]
      printf "\n"
    }' "$out.first" "$out.last" >"$out"
}

# measure KIND SCRIPT: runs velka-invoke on SCRIPT $runs times; prints, for the run of least
# steady CPU, KIND, that CPU in ms per second, the whole run's CPU in seconds and the threads.
measure() {
  local kind=$1 script=$2 best= best_line=
  for _ in $(seq "$runs"); do
    sample_threads "$work/threads" &
    local sampler=$!
    TIMEFORMAT='%3U %3S'
    { time "$invoke" - <"$script" >"$work/answers" 2>/dev/null; } 2>"$work/times"
    wait "$sampler"
    if grep -q '^err ' "$work/answers"; then
      echo "$kind: $(grep '^err ' "$work/answers")" >&2
      exit 1
    fi
    local user system steady threads
    read -r user system <"$work/times"
    read -r steady threads <"$work/threads"
    if [ -z "$best" ] || awk -v a="$steady" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$steady
      best_line="$kind $steady $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $threads"
    fi
  done
  echo "$best_line"
}

printf 'sleep %s\n' "$seconds" >"$work/idle.velka"
for system_audio in false true; do
  printf '%s\n' "start_recording {\"captureSystemAudio\":$system_audio}" "sleep $seconds" \
    "stop_recording {}" >"$work/take-$system_audio.velka"
done

measure idle "$work/idle.velka" >"$work/results"
measure microphone "$work/take-false.velka" >>"$work/results"
measure system-audio "$work/take-true.velka" >>"$work/results"

echo "A ${seconds} s take through velka-invoke against the PulseAudio test server, best of $runs runs"
printf '%-13s %12s %9s %14s %24s\n' "" "CPU ms/s" "x idle" "take % core" "whole run: CPU s, x idle"
awk -v seconds="$seconds" '
  NR == 1 { idle = $2; idle_run = $3 }
  {
    if (NR == 1) printf "%-13s %12.2f %9s %14s %13.3f %10s\n", $1, $2, "baseline", "-", $3, "baseline"
    else printf "%-13s %12.2f %9.2f %13.3f%% %13.3f %10.2f\n", $1, $2, $2 / idle,
                ($2 - idle) / 10, $3, $3 / idle_run
    threads[NR] = $1 ":"
    for (i = 4; i <= NF; ++i) threads[NR] = threads[NR] " " $i
  }
  END {
    print "threads in the steady middle (wake-ups per second, CPU ms per second):"
    for (i = 1; i <= NR; ++i) print "  " threads[i]
  }' "$work/results"
