#!/bin/sh
# velka-invoke opens the activity store at set-up: switches set in one run are there in the next.
set -eu
invoke=$1
data_home=$(mktemp -d)
trap 'rm -rf "$data_home"' EXIT
export XDG_DATA_HOME="$data_home"

expect() {
  if [ "$1" != "$2" ]; then
    printf 'expected: %s\n     got: %s\n' "$2" "$1"
    exit 1
  fi
}

expect "$("$invoke" activity_status '{}')" \
  'ok {"axAuthorized":false,"brimwatchEnabled":true,"captureText":false,"dictationEnabled":true,"enabled":false}'
expect "$("$invoke" activity_set_enabled '{"enabled":true,"captureText":true}')" 'ok null'
expect "$("$invoke" activity_status '{}')" \
  'ok {"axAuthorized":false,"brimwatchEnabled":true,"captureText":true,"dictationEnabled":true,"enabled":true}'
expect "$(stat -c %a "$data_home/com.quillmoor.velka/activity/activity.key")" '600'
