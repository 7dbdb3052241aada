#!/bin/sh
# Drives a whole recording through `velka-invoke -` against the PulseAudio test server, with tones
# playing into the microphone and the speakers: every call answers in its form, the chunks add up
# to the Ogg file's size, and clean-up removes it.
set -eu
invoke=$1
script=$2
work=$(mktemp -d)
trap 'kill $mic $speaker 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"

sox -n -r 48000 -c 1 -b 16 "$work/mic.wav" synth 20 sine 440 vol 0.5
sox -n -r 48000 -c 2 -b 16 "$work/spk.wav" synth 20 sine 1000 vol 0.5
paplay --device=mic "$work/mic.wav" & mic=$!
paplay --device=spk "$work/spk.wav" & speaker=$!
sleep 0.3

"$invoke" - <"$script" | grep -E '^(ok|err) ' >"$work/answers"
cat "$work/answers"

fail() {
  echo "FAILED: $1"
  exit 1
}
line() { sed -n "$1p" "$work/answers"; }

[ "$(wc -l <"$work/answers")" -eq 12 ] || fail "12 answers expected"
for n in 1 2 3 4; do [ "$(line $n)" = "ok null" ] || fail "line $n: $(line $n)"; done
line 5 | grep -qE '^ok \{"filePath":".*/velka_recording_[0-9_]+\.wav","durationSec":[0-9.]+,"fileSize":[0-9]+,"sampleRate":48000\}$' ||
  fail "stop: $(line 5)"
line 6 | grep -qE '^ok \{"filePath":".*/velka_recording_[0-9_]+\.ogg",' || fail "compress: $(line 6)"
size=$(line 7 | sed -n 's/^ok \([0-9][0-9]*\)$/\1/p')
[ -n "$size" ] || fail "size: $(line 7)"
chunks=0
for n in 8 9 10; do
  bytes=$(line $n | sed -n 's/^ok bytes \([0-9][0-9]*\)$/\1/p')
  [ -n "$bytes" ] || fail "chunk: $(line $n)"
  chunks=$((chunks + bytes))
done
[ "$chunks" -eq "$size" ] || fail "chunks add up to $chunks, the file has $size bytes"
[ "$(line 11)" = "ok null" ] || fail "cleanup: $(line 11)"
line 12 | grep -q '^err failed to stat ' || fail "the file is still there: $(line 12)"
echo "a whole recording through velka-invoke: ok"
