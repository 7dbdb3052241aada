#!/bin/bash
# Paths and names with a NUL byte through `velka-invoke`: the system would read such a path only up
# to the NUL, so every file command refuses it in its own frame before anything is resolved,
# touches no file, and quotes the path with the NUL written out. A name with a control character
# is an argument error.
set -eu
invoke=$1
. "$(dirname "$0")/invoke_env.sh"
failures=0

fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

"$invoke" recordings_dir_path '{}' >/dev/null 2>&1
printf 'kept' >"$recordings/take.wav"
printf 'kept' >"$recordings/velka_recording_1.wav"
touch -d '-1 minute' "$recordings/velka_recording_1.wav"

timeout 60 "$invoke" - >"$work/out" 2>"$work/log" <<EOF
save_bytes_to_file {"path":"$recordings/nul\u0000.txt","bytes":[1,2,3]}
save_bytes_to_file {"path":"$recordings/take.wav\u0000.txt","bytes":[1,2,3]}
read_recording_file {"path":"$recordings/take.wav\u0000/../../x"}
read_recording_file_chunk {"path":"$recordings/take.wav\u0000","offset":0,"length":4}
recording_file_size {"path":"$recordings/take.wav\u0000"}
reveal_in_finder {"path":"$recordings/take.wav\u0000"}
cleanup_recording_file {"path":"$recordings/take.wav\u0000"}
compress_recording_file {"path":"$recordings/take.wav\u0000"}
compress_recording_file_opus {"path":"$recordings/take.wav\u0000"}
transcode_import_to_opus {"path":"$recordings/take.wav\u0000"}
cleanup_orphaned_recording_files {"keepPaths":["$recordings/velka_recording_1.wav\u0000"]}
activity_open_application {"name":"Mail\u0007"}
activity_open_application {"name":"Mail"}
EOF
grep -aE '^(ok|err) ' "$work/out" >"$work/answers" || true

nul_path="$recordings/take\\.wav\\\\x00"
expected=(
  "^err failed to write $recordings/nul\\\\x00\\.txt: the path holds a NUL byte$"
  "^err failed to write $nul_path\\.txt: the path holds a NUL byte$"
  '^ok bytes 0$'
  '^ok bytes 0$'
  "^err failed to stat $nul_path: the path holds a NUL byte$"
  "^err $nul_path: the path holds a NUL byte$"
  '^ok null$'
  '^err Failed to read WAV: the path holds a NUL byte$'
  '^err failed to open WAV: the path holds a NUL byte$'
  "^err Couldn't convert this audio file\\."
  '^err invalid args `keepPaths` for command `cleanup_orphaned_recording_files`: a path holds a NUL byte$'
  '^err invalid args `name` for command `activity_open_application`: a name holds a control character$'
  '^ok false$'
)
for n in "${!expected[@]}"; do
  answer=$(sed -n "$((n + 1))p" "$work/answers")
  printf '%s\n' "$answer" | grep -qE -- "${expected[$n]}" ||
    fail "answer $((n + 1)): expected /${expected[$n]}/, got: $answer"
done
if grep -qaP '\x00' "$work/out" "$work/log"; then fail "a NUL byte reached an answer or a log line"; fi
grep -qF "[Recording] Failed to read file $recordings/take.wav\\x00/../../x: the path holds a NUL byte" \
  "$work/log" || fail "the refused read is not logged with the NUL written out"
grep -qF "[Recording] failed to clean up $recordings/take.wav\\x00: the path holds a NUL byte" \
  "$work/log" || fail "the refused clean-up is not logged"

# Nothing was written, removed or converted: the folder holds what it held.
[ "$(ls "$recordings")" = "$(printf 'take.wav\nvelka_recording_1.wav')" ] ||
  fail "the recordings folder changed: $(ls "$recordings" | tr '\n' ' ')"
[ "$(cat "$recordings/take.wav")" = kept ] || fail "take.wav changed"

[ "$failures" -eq 0 ] || exit 1
echo "NUL bytes in paths through velka-invoke: ok"
