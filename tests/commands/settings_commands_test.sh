#!/bin/sh
# The recording-engine commands of the settings page, with the arguments the page sends (the web
# tests keep those calls as a script), against the PulseAudio test server with a tone playing into
# the speakers: each answers in the shape the page reads.
set -eu
invoke=$1
fixtures=$2
work=$(mktemp -d)
trap 'kill $speaker 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"

sox -n -r 48000 -c 2 -b 16 "$work/spk.wav" synth 20 sine 1000 vol 0.5
paplay --device=spk "$work/spk.wav" & speaker=$!
sleep 0.3

dir=$("$invoke" recordings_dir_path | sed -n 's/^ok "\(.*\)"$/\1/p')
[ -n "$dir" ] || { echo "FAILED: no recordings folder"; exit 1; }
sed "s|@RECORDINGS_DIR@|$dir|" "$fixtures/settings-commands.invoke" >"$work/script"
"$invoke" - <"$work/script" | grep -E '^(ok|err) ' >"$work/answers"
cat "$work/answers"

fail() {
  echo "FAILED: $1"
  exit 1
}
line() { sed -n "$1p" "$work/answers"; }

[ "$(wc -l <"$work/answers")" -eq 5 ] || fail "5 answers expected"
for n in 1 2; do line $n | grep -qE '^ok (true|false)$' || fail "permission: $(line $n)"; done
line 3 | grep -qE '^ok \{"available":true,"started":true,"permissionGranted":true,"frames":[1-9][0-9]*,"peak":0\.[0-9]+(e-?[0-9]+)?,"sampleRate":[1-9][0-9]*,"message":"[^"]+","diagnostics":"[^"]*"\}$' ||
  fail "self-test: $(line 3)"
[ "$(line 4)" = "ok \"$dir\"" ] || fail "folder: $(line 4)"
line 5 | grep -qE '^(ok (true|false)|err .+)$' || fail "reveal: $(line 5)"
echo "the settings page's engine commands through velka-invoke: ok"
