#!/bin/bash
# Calls the commands as a hostile page would, through `velka-invoke` against private folders:
# playlists naming files outside the roots, a FIFO where a recording should be, WAV headers that
# lie, names that clash, calls nested 100,000 levels deep, offsets at the end of the range and names
# with line breaks. Nothing outside the roots is read, no call hangs, no audio is lost.
set -eu
invoke=$1
. "$(dirname "$0")/invoke_env.sh"
temp="$XDG_RUNTIME_DIR/velka/tmp"
failures=0

fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

# Runs a script of calls (standard input) with a time limit; the answer lines go to $work/answers
# (an error text of several lines keeps its first), the log lines to $work/log.
run() {
  if ! timeout 60 "$invoke" - >"$work/out" 2>"$work/log"; then
    fail "$1: velka-invoke did not end normally within 60 s"
  fi
  grep -E '^(ok|err) ' "$work/out" >"$work/answers" || true
}

# The n-th answer must match the extended regular expression `pattern`.
expect() {
  local answer
  answer=$(sed -n "$1p" "$work/answers")
  if ! printf '%s\n' "$answer" | grep -qE -- "$2"; then
    fail "$3: expected /$2/, got: $answer"
  fi
}

le32() {
  local n=$1
  printf "\\$(printf %03o $((n & 255)))\\$(printf %03o $(((n >> 8) & 255)))"
  printf "\\$(printf %03o $(((n >> 16) & 255)))\\$(printf %03o $(((n >> 24) & 255)))"
}

# A mono 16-bit WAV at RATE whose header declares DATA_BYTES, followed by SECONDS of a tone at
# 48 kHz.
wav() {
  local rate=$1 declared=$2 seconds=$3
  printf 'RIFF'
  le32 $((36 + declared))
  printf 'WAVEfmt '
  le32 16
  printf '\001\000\001\000'
  le32 "$rate"
  le32 $((rate * 2))
  printf '\002\000\020\000data'
  le32 "$declared"
  sox -n -r 48000 -c 1 -b 16 -e signed -t raw - synth "$seconds" sine 440 vol 0.5
}

json_bytes() { od -An -v -tu1 | tr -s ' \n' ',,' | sed 's/^,//; s/,$//'; }

"$invoke" recordings_dir_path '{}' >/dev/null 2>&1

# 1. Files that name other files: the playlist is saved as a page would save it; its import fails
#    with the conversion text and reads nothing outside.
ffmpeg -v error -nostdin -f lavfi -i sine=frequency=440:duration=2 -c:a libmp3lame "$work/outside.mp3"
vod="#EXTM3U
#EXT-X-TARGETDURATION:2
#EXTINF:2,
$work/outside.mp3
#EXT-X-ENDLIST"
live="#EXTM3U
#EXT-X-TARGETDURATION:2
#EXTINF:2,
file:$work/outside.mp3"
concat="ffconcat version 1.0
file '$work/outside.mp3'"
{
  for name in vod.m3u8 live.m3u8 list.ffconcat; do
    case $name in
      vod.m3u8) text=$vod ;;
      live.m3u8) text=$live ;;
      *) text=$concat ;;
    esac
    printf 'save_bytes_to_file {"path":"%s/%s","bytes":[%s]}\n' "$recordings" "$name" \
      "$(printf '%s\n' "$text" | json_bytes)"
    printf 'transcode_import_to_opus {"path":"%s/%s"}\n' "$recordings" "$name"
  done
} | run "playlists"
for n in 1 2 3; do
  expect $((2 * n - 1)) '^ok null$' "playlist $n saved"
  expect $((2 * n)) "^err Couldn't convert this audio file\. It may be corrupt or use an unsupported codec\." \
    "playlist $n imported"
done
if ls "$temp" | grep -q .; then fail "playlists: an import left $(ls "$temp")"; fi
rm -f "$temp"/*

# 3. A FIFO where a recording should be: every file command answers at once.
fifo="$recordings/velka_recording_1.wav"
mkfifo "$fifo"
run "fifo" <<EOF
read_recording_file {"path":"$fifo"}
read_recording_file_chunk {"path":"$fifo","offset":0,"length":10}
save_bytes_to_file {"path":"$fifo","bytes":[1,2,3]}
compress_recording_file {"path":"$fifo"}
compress_recording_file_opus {"path":"$fifo"}
EOF
expect 1 '^ok bytes 0$' "fifo: read"
expect 2 '^ok bytes 0$' "fifo: chunk"
expect 3 "^err failed to write $fifo: not a regular file$" "fifo: save"
expect 4 '^err Failed to read WAV: not a regular file$' "fifo: compress"
expect 5 '^err failed to open WAV: not a regular file$' "fifo: compress to Opus"
grep -q "^\[Recording\] Failed to read file $fifo: not a regular file$" "$work/log" ||
  fail "fifo: the failed read is not logged"
rm "$fifo"

# 4. Lying WAV headers: a rate of 1 Hz is refused at once; listed durations never exceed the
#    bytes on disk, whatever the header claims.
wav 1 96000 1 >"$recordings/velka_recording_2.wav"
wav 48000 960000 1 >"$recordings/velka_recording_3.wav"
wav 48000 4294967295 1 >"$recordings/velka_recording_4.wav"
touch -d '-1 minute' "$recordings"/velka_recording_*.wav
run "headers" <<EOF
compress_recording_file_opus {"path":"$recordings/velka_recording_2.wav"}
list_orphaned_recordings {}
EOF
expect 1 '^err unsupported WAV sample rate 1 Hz \(supported: 8000 to 384000 Hz\)$' "rate 1 Hz"
for n in 3 4; do
  sed -n 2p "$work/answers" | grep -qE "velka_recording_$n\.wav\",\"fileSize\":96044,\"durationSec\":1(\.0)?," ||
    fail "listed duration of velka_recording_$n.wav: $(sed -n 2p "$work/answers")"
done
rm "$recordings"/velka_recording_*.wav

# 6. Names that clash: the output never replaces a file, the WAV's own included.
wav 48000 96000 1 >"$recordings/memo.ogg"
wav 48000 96000 1 >"$recordings/take.wav"
printf 'an earlier upload' >"$recordings/take.ogg"
run "names" <<EOF
compress_recording_file_opus {"path":"$recordings/memo.ogg"}
compress_recording_file_opus {"path":"$recordings/take.wav"}
EOF
expect 1 "^ok \{\"filePath\":\"$recordings/memo_2\.ogg\",\"durationSec\":1(\.0)?," "memo.ogg"
expect 2 "^ok \{\"filePath\":\"$recordings/take_2\.ogg\",\"durationSec\":1(\.0)?," "take.wav"
[ "$(cat "$recordings/take.ogg")" = 'an earlier upload' ] || fail "take.ogg was overwritten"
for ogg in memo_2.ogg take_2.ogg; do
  seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$recordings/$ogg" || echo 0)
  awk -v s="$seconds" 'BEGIN { exit !(s > 0.95 && s < 1.1) }' || fail "$ogg plays $seconds s"
done

# 8. A call nested 100,000 levels deep is refused, and the process lives on.
deep=$(head -c 100000 /dev/zero | tr '\0' '[')$(head -c 100000 /dev/zero | tr '\0' ']')
printf 'recording_file_size {"path":%s}\nrecordings_dir_path {}\n' "$deep" | run "deep"
expect 1 "^err the call's JSON is nested deeper than 64 levels$" "deep call"
expect 2 '^ok "' "after the deep call"

# 12. A WebM cut inside its first audio block is no success (ffmpeg answers success with an Ogg
#     file of headers alone); a chunk at the end of the offsets' range answers nothing without a
#     complaint; a line break in a name stays inside its log line.
ffmpeg -v error -nostdin -f lavfi -i sine=frequency=440:duration=3 -c:a libopus "$work/whole.webm"
cluster=$(LC_ALL=C grep -obUaP '\x1f\x43\xb6\x75' "$work/whole.webm" | head -1 | cut -d: -f1)
head -c $((cluster + 60)) "$work/whole.webm" >"$recordings/cut.webm"
printf 'newline' >"$recordings/a
b.ogg"
run "smaller" <<EOF
transcode_import_to_opus {"path":"$recordings/cut.webm"}
read_recording_file_chunk {"path":"$recordings/cut.webm","offset":9223372036854775807,"length":10}
read_recording_file {"path":"$recordings/a\nb.ogg"}
EOF
expect 1 "^err Couldn't convert this audio file\." "cut WebM"
expect 2 '^ok bytes 0$' "chunk at 2^63-1"
expect 3 '^ok bytes 7$' "a name with a line break"
if grep -q 'chunk seek failed' "$work/log"; then fail "the chunk at 2^63-1 was logged"; fi
grep -qF "[Recording] Read 7 bytes from $recordings/a\\nb.ogg" "$work/log" ||
  fail "the line break split the log line"
if ls "$temp" | grep -q .; then fail "the cut WebM left $(ls "$temp")"; fi

[ "$failures" -eq 0 ] || exit 1
echo "hostile input through velka-invoke: ok"
