#!/bin/bash
# Takes that end badly, through `velka-invoke` against the PulseAudio test server with a tone
# playing into the microphone: a process killed mid-take loses only what had not reached the disk,
# and a take that cannot be written leaves no file behind.
set -eu
invoke=$1
. "$(dirname "$0")/take_env.sh"
# The number in `key` of the JSON object text $1.
field() { printf '%s\n' "$1" | sed -n "s/.*\"$2\":\([0-9.e+-]*\).*/\1/p"; }
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !(a - b <= d && b - a <= d) }'; }

sox -n -r 48000 -c 1 -b 16 "$work/tone.wav" synth 60 sine 440 vol 0.5
paplay --device=mic "$work/tone.wav" &
tone=$!
sleep 0.3

# 5. kill -9 some seconds into a take, after the header's sizes were last written.
printf 'start_recording {}\nsleep 60\n' | "$invoke" - >"$work/out" 2>"$work/log" &
take=$!
for _ in $(seq 1 100); do
  grep -q '^ok null$' "$work/out" && break
  sleep 0.1
done
grep -q '^ok null$' "$work/out" || fail "the take did not start: $(cat "$work/out" "$work/log")"
sleep 3.5
kill -9 "$take"
wait "$take" 2>/dev/null || true

wav=$(ls "$recordings"/velka_recording_*.wav)
size=$(stat -c %s "$wav")
declared=$(u32_at "$wav" 40)
rate=$(u32_at "$wav" 24)
[ $((declared + 44)) -lt "$size" ] ||
  fail "precondition: the header ($declared bytes) should trail the file ($size bytes)"
on_disk=$(awk -v s="$size" -v r="$rate" 'BEGIN { printf "%.6f", int((s - 44) / 2) / r }')
touch -d '-1 minute' "$wav"

printf 'list_orphaned_recordings {}\ncompress_recording_file_opus {"path":"%s"}\n' "$wav" |
  "$invoke" - 2>>"$work/log" | grep -E '^(ok|err) ' >"$work/answers"
listed=$(field "$(sed -n 1p "$work/answers")" durationSec)
compressed=$(field "$(sed -n 2p "$work/answers")" durationSec)
near "$listed" "$on_disk" 0.000001 || fail "listed $listed s, the file holds $on_disk s"
near "$compressed" "$on_disk" 0.000001 || fail "compressed $compressed s, the file holds $on_disk s"
ogg=$(ls "$recordings"/velka_recording_*.ogg)
played=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$ogg")
near "$played" "$on_disk" 0.07 || fail "the Ogg file plays $played s, the WAV held $on_disk s"
[ ! -e "$wav" ] || fail "the WAV stayed after its compression"
rm -f "$recordings"/velka_recording_*

# 7. A disk that takes no bytes (a file-size limit of 0 stands in for it): the start fails with the
#    writer's text and no take file remains.
(
  trap '' XFSZ
  ulimit -f 0
  printf 'start_recording {}\n' | "$invoke" - 2>/dev/null
) | grep -E '^(ok|err) ' >"$work/answers"
[ "$(cat "$work/answers")" = "err Failed to create WAV file: File too large" ] ||
  fail "start on a full disk: $(cat "$work/answers")"
left=$(ls "$recordings" | grep -c '^velka_recording_' || true)
[ "$left" -eq 0 ] || fail "a failed start left $left take files"

echo "takes that end badly: ok"
