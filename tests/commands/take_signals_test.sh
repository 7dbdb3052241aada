#!/bin/bash
# A take through `velka-invoke` against the PulseAudio test server, with a tone playing into the
# microphone, ended by a signal instead of a stop. kill -9 loses at most the last 250 ms of what
# was recorded. SIGTERM, SIGINT and SIGHUP quit as the tray's Quit does: the process ends with
# code 0, the take is finished with a header that counts every sample and holds all the time it
# ran, and the activity store is closed, leaving no -wal file.
set -eu
invoke=$1
. "$(dirname "$0")/take_env.sh"
now() { date +%s.%N; }
# Seconds of mono 16-bit audio the WAV file $1 holds after its 44-byte header.
seconds_in() {
  awk -v s="$(stat -c %s "$1")" -v r="$(u32_at "$1" 24)" 'BEGIN { printf "%.3f", int((s - 44) / 2) / r }'
}
# Whether $1 - $2 is at most $3.
within() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !(a - b <= d) }'; }
wal_files() { find "$XDG_DATA_HOME" -name '*-wal'; }

sox -n -r 48000 -c 1 -b 16 "$work/tone.wav" synth 120 sine 440 vol 0.5
paplay --device=mic "$work/tone.wav" &
tone=$!
sleep 0.3

# Starts a take in a velka-invoke of its own ($take) and returns once its start is answered, with
# the time of the answer in $started. The output comes through a FIFO: the answer is read as soon
# as it is written, the rest (the take's events) is drained, so that the program never waits
# on a full pipe. A script's background command starts with SIGINT ignored; the program gets it
# as a desktop start does.
start_take() {
  rm -f "$recordings"/velka_recording_* "$work/answers"
  mkfifo "$work/answers"
  printf 'start_recording {}\nsleep 60\n' |
    env --default-signal=HUP,INT,TERM "$invoke" - >"$work/answers" 2>"$work/log" &
  take=$!
  exec 3<"$work/answers"
  # The take's first events may come before the answer: each line is written as it happens.
  local answer=""
  until [[ -n $answer && $answer != "event "* ]]; do
    read -r -t 30 answer <&3 || fail "no answer to the start: $(cat "$work/log")"
  done
  started=$(now)
  cat <&3 >/dev/null &
  exec 3<&-
  [ "$answer" = "ok null" ] || fail "start: $answer"
}

# Seconds from the start's answer to $1.
recorded_until() { awk -v a="$started" -v b="$1" 'BEGIN { printf "%.3f", b - a }'; }

# kill -9 two and a half seconds in: a buffer of 64 KiB (0.68 s) that reaches the disk only when
# full would have lost 0.45 s here.
start_take
sleep 2.5
ended=$(now)
kill -9 "$take"
wait "$take" 2>/dev/null || true
wav=$(ls "$recordings"/velka_recording_*.wav)
recorded=$(recorded_until "$ended")
kept=$(seconds_in "$wav")
within "$recorded" "$kept" 0.25 || fail "kill -9 after $recorded s of recording kept $kept s"
echo "kill -9 after $recorded s: $kept s kept"

for signal in TERM INT HUP; do
  start_take
  sleep 1.5
  [ -n "$(wal_files)" ] || fail "precondition: the open activity store has a -wal file"
  ended=$(now)
  kill -s "$signal" "$take"
  status=0
  wait "$take" || status=$?
  [ "$status" -eq 0 ] || fail "SIG$signal: exit status $status; $(cat "$work/log")"
  grep -q "^\[App\] SIG$signal received — quitting$" "$work/log" ||
    fail "SIG$signal: no quit in the log: $(cat "$work/log")"
  wav=$(ls "$recordings"/velka_recording_*.wav)
  size=$(stat -c %s "$wav")
  [ "$(u32_at "$wav" 40)" -eq $((size - 44)) ] && [ "$(u32_at "$wav" 4)" -eq $((size - 8)) ] ||
    fail "SIG$signal: the header's sizes do not describe the $size bytes of the file"
  grep -qF "[Recording] Take finished before exit: $wav" "$work/log" ||
    fail "SIG$signal: the take was not finished: $(cat "$work/log")"
  recorded=$(recorded_until "$ended")
  kept=$(seconds_in "$wav")
  within "$recorded" "$kept" 0.25 || fail "SIG$signal after $recorded s of recording kept $kept s"
  [ -z "$(wal_files)" ] || fail "SIG$signal: the activity store was left open: $(wal_files)"
  [ -n "$(find "$XDG_DATA_HOME" -name '*.db')" ] || fail "SIG$signal: no activity store"
  echo "SIG$signal after $recorded s: $kept s kept, store closed"
done

echo "takes ended by signals: ok"
