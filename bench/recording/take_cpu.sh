#!/usr/bin/env bash
# The real cost of a take: velka-invoke records SECONDS_OF_AUDIO seconds against a private
# PulseAudio test server while tones play into the microphone and the speakers, once with the
# microphone alone and once with system audio, next to an idle velka-invoke that only sleeps as
# long, and next to the anchor doing the same work as a take with system audio: two parecord, one
# on the microphone and one on the speakers' monitor (in the take's float format), once at the
# take's fragment size (100 ms) and once at parecord's default latency. Each kind runs RUNS times,
# the kinds taking turns; for each kind the run of least steady cost counts. Measured in the steady
# middle of a run from the scheduler's per-thread figures: the client's CPU, wake-ups (voluntary
# context switches) and preemptions (involuntary ones) per second, and the audio server's CPU per
# second beyond what it spends while the idle
# velka-invoke runs (the tones keep it busy in every run), that is the server's CPU the client
# causes. Prints the take's own share of a core and its per-thread figures, then the rows of the
# comparison with the anchors: measure, anchor, app, ratio, goal.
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
[ "$seconds" -ge 5 ] || {
  echo "SECONDS_OF_AUDIO must be at least 5" >&2
  exit 1
}

work=$(mktemp -d)
source scripts/pulse-test-server.sh
trap 'kill $(jobs -p) 2>/dev/null; pulse_test_server_stop; rm -rf "$work"' EXIT
pulse_test_server_start
export XDG_DATA_HOME=$work/data
server=$PULSE_TEST_PID

length=$((seconds * runs * 6 + 60))
sox -n -r 48000 -c 1 -b 16 "$work/mic.wav" synth "$length" sine 440 vol 0.3
sox -n -r 48000 -c 2 -b 16 "$work/spk.wav" synth "$length" sine 1000 vol 0.3
paplay --device=mic "$work/mic.wav" 2>/dev/null &
paplay --device=spk "$work/spk.wav" 2>/dev/null &
sleep 0.5

# thread_times PID...: one line per thread, "id name voluntary-switches involuntary-switches
# cpu-milliseconds", read in one pass so that every thread is read at about the same moment. A
# voluntary switch is the thread going to sleep, so each is one wake-up; an involuntary one is the
# thread being preempted while it ran.
thread_times() {
  local files=() pid
  for pid in "$@"; do files+=(/proc/"$pid"/task/*/sched /proc/"$pid"/task/*/status); done
  awk '{ split(FILENAME, part, "/"); id = part[5] }
       FNR == 1 && FILENAME ~ /sched$/ { name[id] = $1 }
       $1 == "se.sum_exec_runtime" { ms[id] = $3 }
       $1 == "voluntary_ctxt_switches:" { voluntary[id] = $2 }
       $1 == "nonvoluntary_ctxt_switches:" { involuntary[id] = $2 }
       END { for (id in name) if (id in voluntary) print id, name[id], voluntary[id], involuntary[id], ms[id] }' \
    "${files[@]}" 2>/dev/null || true
}

# sample OUT PID...: from two seconds in to one second before the end of a run, the threads of
# PIDs and of the audio server. Writes "client-cpu-ms/s client-wakeups/s client-preemptions/s
# server-cpu-ms/s" and, for each thread name of the client (threads that lived through the span),
# its wake-ups, preemptions and CPU per second.
sample() {
  local out=$1 started ended
  shift
  sleep 2
  started=$(date +%s.%N)
  thread_times "$@" >"$out.first"
  thread_times "$server" >"$out.server.first"
  sleep $((seconds - 3))
  ended=$(date +%s.%N)
  thread_times "$@" >"$out.last"
  thread_times "$server" >"$out.server.last"
  awk -v span="$(awk -v a="$started" -v b="$ended" 'BEGIN { print b - a }')" '
    FILENAME ~ /server.first$/ { server_first[$1] = $5; next }
    FILENAME ~ /server.last$/ { if ($1 in server_first) server += ($5 - server_first[$1]) / span; next }
    FILENAME ~ /first$/ { voluntary[$1] = $3; involuntary[$1] = $4; ms[$1] = $5; next }
    $1 in voluntary {
      wakeups[$2] += ($3 - voluntary[$1]) / span
      preemptions[$2] += ($4 - involuntary[$1]) / span
      cpu[$2] += ($5 - ms[$1]) / span
      total_cpu += ($5 - ms[$1]) / span
      total_wakeups += ($3 - voluntary[$1]) / span
      total_preemptions += ($4 - involuntary[$1]) / span
    }
    END {
      printf "%.3f %.1f %.1f %.3f", total_cpu, total_wakeups, total_preemptions, server
      for (n in wakeups) printf " %s=%.0f+%.0f/s,%.2fms", n, wakeups[n], preemptions[n], cpu[n]
      printf "\n"
    }' "$out.first" "$out.last" "$out.server.first" "$out.server.last" >"$out"
}

# run_take KIND SCRIPT: one run of velka-invoke on SCRIPT; appends to $work/KIND.runs "client-cpu
# client-wakeups client-preemptions server-cpu whole-run-cpu-s threads...".
run_take() {
  local kind=$1 script=$2 pid=
  TIMEFORMAT='%3U %3S'
  { time "$invoke" - <"$script" >"$work/answers" 2>/dev/null; } 2>"$work/times" &
  local runner=$!
  while [ -z "$pid" ]; do
    pid=$(pgrep -x velka-invoke -P $runner || true)
    sleep 0.05
  done
  sample "$work/sample" "$pid"
  wait "$runner"
  if grep -q '^err ' "$work/answers"; then
    echo "$kind: $(grep '^err ' "$work/answers")" >&2
    exit 1
  fi
  local user system cpu wakeups preemptions server_cpu threads
  read -r user system <"$work/times"
  read -r cpu wakeups preemptions server_cpu threads <"$work/sample"
  echo "$cpu $wakeups $preemptions $server_cpu $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $threads" \
    >>"$work/$kind.runs"
}

# run_anchor KIND LATENCY-ARGS...: one run of the two parecord; appends to $work/KIND.runs like
# run_take (without the whole run's CPU: "-").
run_anchor() {
  local kind=$1
  shift
  parecord --raw --device=mic.monitor --fix-format --fix-rate --fix-channels "$@" >/dev/null &
  local mic=$!
  parecord --raw --device=spk.monitor --format=float32le --rate=48000 --channels=2 "$@" \
    >/dev/null &
  local monitor=$!
  sample "$work/sample" "$mic" "$monitor"
  sleep 1
  kill "$mic" "$monitor"
  wait "$mic" "$monitor" 2>/dev/null || true
  local cpu wakeups preemptions server_cpu threads
  read -r cpu wakeups preemptions server_cpu threads <"$work/sample"
  echo "$cpu $wakeups $preemptions $server_cpu - $threads" >>"$work/$kind.runs"
}

printf 'sleep %s\n' "$seconds" >"$work/idle.velka"
for system_audio in false true; do
  printf '%s\n' "start_recording {\"captureSystemAudio\":$system_audio}" "sleep $seconds" \
    "stop_recording {}" >"$work/take-$system_audio.velka"
done

for _ in $(seq "$runs"); do
  run_take idle "$work/idle.velka"
  run_take microphone "$work/take-false.velka"
  run_take system-audio "$work/take-true.velka"
  run_anchor parecord-100ms --latency-msec=100
  run_anchor parecord-default
done

# The idle run of least server CPU is the server's floor; every other kind's best run is the one
# of least client CPU plus server CPU beyond that floor. Prints "kind client-cpu wakeups
# preemptions server-cpu whole-run threads..." per kind, the server's CPU made relative to the floor.
floor=$(sort -g -k4,4 "$work/idle.runs" | head -n 1 | awk '{ print $4 }')
for kind in idle microphone system-audio parecord-100ms parecord-default; do
  awk -v floor="$floor" -v kind="$kind" '
    { cost = $1 + $4 - floor; if (best == "" || cost < best) { best = cost; line = $0 } }
    END { split(line, f, " "); printf "%s %s %s %s %.3f", kind, f[1], f[2], f[3], f[4] - floor
          for (i = 5; i <= length(f); ++i) printf " %s", f[i]; printf "\n" }' "$work/$kind.runs"
done >"$work/results"

echo "A ${seconds} s take through velka-invoke against the PulseAudio test server, best of $runs runs"
printf '%-17s %10s %9s %10s %12s %12s %13s %24s\n' "" "CPU ms/s" "x idle" "wake-ups/s" \
  "preempted/s" "server ms/s" "take % core" "whole run: CPU s, x idle"
awk '
  NR == 1 { idle = $2; idle_run = $6 }
  {
    server = sprintf("%+.2f", $5)
    if (NR == 1) {
      printf "%-17s %10.2f %9s %10.1f %12.1f %12s %13s %13.3f %10s\n", $1, $2, "baseline", $3, $4,
        "floor", "-", $6, "baseline"
    } else if ($6 == "-") {
      printf "%-17s %10.2f %9s %10.1f %12.1f %12s %13s %13s %10s\n", $1, $2, "-", $3, $4, server, "-",
        "-", "-"
    } else {
      printf "%-17s %10.2f %9.2f %10.1f %12.1f %12s %12.3f%% %13.3f %10.2f\n", $1, $2, $2 / idle, $3,
        $4, server, ($2 - idle) / 10, $6, $6 / idle_run
    }
    threads[NR] = $1 ":"
    for (i = 7; i <= NF; ++i) threads[NR] = threads[NR] " " $i
  }
  END {
    print "threads in the steady middle (wake-ups + preemptions per second, CPU ms per second):"
    for (i = 1; i <= NR; ++i) print "  " threads[i]
  }' "$work/results"

# A wake-up is a thread going to sleep and being woken again (a voluntary context switch); a
# preemption (an involuntary one) wakes nothing. The floor is what any client pays for ten
# fragments a second: parecord at 100 ms against parecord at its default latency.
echo
echo "A take with system audio next to two parecord (microphone and speakers' monitor):"
printf '%-48s %12s %10s %8s  %s\n' "measure" "anchor" "app" "ratio" "goal"
awk '
  { client[$1] = $2; wakeups[$1] = $3; preemptions[$1] = $4; server[$1] = $5 }
  function row(measure, anchor, app, goal) {
    printf "%-48s %12.2f %10.2f %7.2fx  %s\n", measure, anchor, app, (anchor > 0 ? app / anchor : 0), goal
  }
  function cost(kind) { return client[kind] + server[kind] }
  END {
    row("client + server CPU ms/s, default latency", cost("parecord-default"), cost("system-audio"), "<= 3x")
    row("client + server CPU ms/s, 100 ms latency", cost("parecord-100ms"), cost("system-audio"), "-")
    row("floor: parecord 100 ms over default, CPU ms/s", cost("parecord-default"), cost("parecord-100ms"), "-")
    row("client CPU ms/s, 100 ms latency", client["parecord-100ms"], client["system-audio"], "-")
    row("client wake-ups/s, default latency", wakeups["parecord-default"], wakeups["system-audio"], "app <= 30/s")
    row("client wake-ups/s, 100 ms latency", wakeups["parecord-100ms"], wakeups["system-audio"], "-")
    row("client preemptions/s, 100 ms latency", preemptions["parecord-100ms"], preemptions["system-audio"], "-")
    row("client switches/s (both kinds), 100 ms latency", wakeups["parecord-100ms"] + preemptions["parecord-100ms"],
      wakeups["system-audio"] + preemptions["system-audio"], "-")
    row("server CPU caused, % of a core, default", server["parecord-default"] / 10, server["system-audio"] / 10, "-")
    row("server CPU caused, % of a core, 100 ms", server["parecord-100ms"] / 10, server["system-audio"] / 10, "-")
  }' "$work/results"
