#!/bin/sh
# The activity commands as the pages' wrappers send them (the web tests keep those calls as a
# script) answer what the kept answers say, on a fresh activity store.
set -eu
invoke=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"

"$invoke" - <"$fixtures/activity-commands.invoke" >"$work/answers" 2>"$work/log"
diff -u "$fixtures/activity-commands.answers" "$work/answers"
