#!/bin/sh
# Commands as the pages' wrappers send them (the web tests keep those calls as a script,
# FIXTURES/NAME.invoke) answer what the kept answers say (NAME.answers), on a fresh data folder.
# NAME is "activity-commands" unless given.
set -eu
invoke=$1
fixtures=$2
name=${3:-activity-commands}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"

"$invoke" - <"$fixtures/$name.invoke" >"$work/answers" 2>"$work/log"
diff -u "$fixtures/$name.answers" "$work/answers"
