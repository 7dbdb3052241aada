#!/usr/bin/env bash
# Side by side on one 10-minute 48 kHz mono speech-like WAV, all at 32 kbit/s: our encoder (VoIP
# application, voice signal, 60 ms frames), opusenc and ffmpeg's libopus. Prints the best of RUNS
# runs of each and its CPU time over ours.
#   bench/recording_opus/compare.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-${VELKA_BUILD_DIR:-build}}
runs=${RUNS:-3}
tool=$build/bench/recording_opus/encode_wav_file
[ -x "$tool" ] || cmake --build "$build" --target encode_wav_file >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" --make-speech 600 "$work/source.wav"

# best_of NAME COMMAND...: runs COMMAND $runs times, each on a fresh copy of the WAV at
# $work/in.wav, and prints the name, the least CPU time (user + system, which other load on the
# machine disturbs less than wall time), the wall time of that run and the output's size.
best_of() {
  local name=$1 best= best_wall=
  shift
  for _ in $(seq "$runs"); do
    cp "$work/source.wav" "$work/in.wav"
    rm -f "$work/in.ogg" "$work/out.ogg"
    local times
    times=$( { TIMEFORMAT='%3R %3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1)
    read -r wall user system <<<"$times"
    local cpu
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
    if [ -z "$best" ] || awk -v c="$cpu" -v b="$best" 'BEGIN { exit !(c < b) }'; then
      best=$cpu
      best_wall=$wall
    fi
  done
  local out=$work/out.ogg
  [ -f "$out" ] || out=$work/in.ogg
  printf '%s|%s|%s|%s\n' "$name" "$best" "$best_wall" "$(stat -c %s "$out")"
}

{
  best_of "velka (60 ms)" "$tool" "$work/in.wav"
  best_of "opusenc (20 ms)" opusenc --quiet --bitrate 32 "$work/in.wav" "$work/out.ogg"
  best_of "opusenc (60 ms)" opusenc --quiet --bitrate 32 --framesize 60 "$work/in.wav" \
    "$work/out.ogg"
  # The same signal type as ours (voice); opusenc has no VoIP application setting.
  best_of "opusenc --speech (60 ms)" opusenc --quiet --bitrate 32 --framesize 60 --speech \
    "$work/in.wav" "$work/out.ogg"
  best_of "ffmpeg libopus (20 ms)" ffmpeg -nostdin -y -i "$work/in.wav" -c:a libopus -b:a 32k \
    -application voip "$work/out.ogg"
  best_of "ffmpeg libopus (60 ms)" ffmpeg -nostdin -y -i "$work/in.wav" -c:a libopus -b:a 32k \
    -application voip -frame_duration 60 "$work/out.ogg"
} >"$work/results"

ours=$(head -1 "$work/results" | cut -d'|' -f2)
printf '%-26s %8s %8s %10s %14s\n' encoder cpu-s wall-s bytes "cpu vs velka"
while IFS='|' read -r name cpu wall bytes; do
  printf '%-26s %8.3f %8.3f %10s %13.2fx\n' "$name" "$cpu" "$wall" "$bytes" \
    "$(awk -v a="$cpu" -v b="$ours" 'BEGIN { print a / b }')"
done <"$work/results"
