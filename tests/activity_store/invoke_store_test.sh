#!/bin/sh
# velka-invoke opens the activity store at set-up: switches set in one run are there in the next,
# and hotkey bindings are read as the pages send them.
set -eu
invoke=$1
data_home=$(mktemp -d)
trap 'rm -rf "$data_home"' EXIT
export XDG_DATA_HOME="$data_home"

# The answer line of one call; set-up may log lines of its own.
call() {
  "$invoke" "$@" | grep -E '^(ok|err) '
}

expect() {
  if [ "$1" != "$2" ]; then
    printf 'expected: %s\n     got: %s\n' "$2" "$1"
    exit 1
  fi
}

expect "$(call activity_status '{}')" \
  'ok {"axAuthorized":false,"brimwatchEnabled":true,"captureText":false,"dictationEnabled":true,"enabled":false}'
expect "$(call activity_set_enabled '{"enabled":true,"captureText":true}')" 'ok null'
expect "$(call activity_status '{}')" \
  'ok {"axAuthorized":false,"brimwatchEnabled":true,"captureText":true,"dictationEnabled":true,"enabled":true}'
expect "$(stat -c %a "$data_home/com.quillmoor.velka/activity/activity.key")" '600'

# A binding that gives a key twice is refused, not read with the last value; nothing changes.
status=$(call activity_hotkey_status '{}')
expect "$(call activity_set_hotkeys '{"hud":[{"kind":"chord","keyCode":1,"kind":"hold"}],"dictation":[]}')" \
  'err invalid args `hud` for command `activity_set_hotkeys`: duplicate field `kind`'
expect "$(call activity_hotkey_status '{}')" "$status"

# The store is closed when the application ends: the write-ahead log is empty or gone, and the
# database file alone, with its key, holds what was written.
expect "$(call activity_add_candidate '{"text":"remember the milk","durable":true,"dedupeKey":"m1"}')" 'ok true'
activity="$data_home/com.quillmoor.velka/activity"
if [ -s "$activity/activity.db-wal" ]; then
  echo "activity.db-wal still holds $(stat -c %s "$activity/activity.db-wal") bytes"
  exit 1
fi
copy=$(mktemp -d)
trap 'rm -rf "$data_home" "$copy"' EXIT
mkdir -p "$copy/com.quillmoor.velka/activity"
cp "$activity/activity.db" "$activity/activity.key" "$copy/com.quillmoor.velka/activity/"
candidates=$(XDG_DATA_HOME="$copy" call activity_list_candidates '{}')
case $candidates in
  *'"text":"remember the milk"'*) ;;
  *)
    echo "the database file alone lacks the candidate: $candidates"
    exit 1
    ;;
esac
