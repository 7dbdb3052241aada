#!/bin/sh
# velka-invoke's standard output carries only its answer lines ("ok …", "err …", "event …"); the
# application's log lines go to standard error.
set -eu
invoke=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"

fail() {
  echo "FAILED: $1"
  exit 1
}

check() {
  name=$1
  if grep -vE '^(ok|err|event) ' "$work/out"; then fail "$name: lines other than answers on stdout"; fi
  grep -q '^\[Window\] Positioned ' "$work/err" || fail "$name: the log lines are not on stderr"
}

"$invoke" recordings_dir_path '{}' >"$work/out" 2>"$work/err"
[ "$(cat "$work/out")" = "ok \"$XDG_DATA_HOME/com.quillmoor.velka/recordings\"" ] ||
  fail "one call: $(cat "$work/out")"
check "one call"

printf '%s\n' 'plugin:event|listen {"event":"x","handler":1}' \
  'plugin:event|emit {"event":"x","payload":5}' 'no_such_command {}' |
  "$invoke" - >"$work/out" 2>"$work/err"
grep -qx 'event x 5' "$work/out" || fail "script: no event line"
grep -q '^err ' "$work/out" || fail "script: no error line"
check "script"
echo "velka-invoke keeps standard output for its answers: ok"
