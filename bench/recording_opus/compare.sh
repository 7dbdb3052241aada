#!/usr/bin/env bash
# Side by side on one 10-minute 48 kHz mono speech-like WAV, all at 32 kbit/s: our encoder,
# opusenc and ffmpeg's libopus. Prints the best of RUNS wall times and each one's ratio to ours.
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

now() { date +%s.%N; }
# best_of NAME COMMAND...: runs COMMAND $runs times, each on a fresh copy of the WAV at $work/in.wav.
best_of() {
  local name=$1 best=
  shift
  for _ in $(seq "$runs"); do
    cp "$work/source.wav" "$work/in.wav"
    rm -f "$work/in.ogg" "$work/out.ogg"
    local start end
    start=$(now)
    "$@" >/dev/null 2>&1
    end=$(now)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" \
      'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  local out
  out=$(ls "$work"/in.ogg "$work"/out.ogg 2>/dev/null | head -1)
  printf '%s %s %s\n' "$name" "$best" "$(stat -c %s "$out")"
}

{
  best_of "velka (60 ms)" "$tool" "$work/in.wav"
  best_of "opusenc (20 ms)" opusenc --quiet --bitrate 32 "$work/in.wav" "$work/out.ogg"
  best_of "opusenc (60 ms)" opusenc --quiet --bitrate 32 --framesize 60 "$work/in.wav" \
    "$work/out.ogg"
  best_of "ffmpeg libopus (20 ms)" ffmpeg -nostdin -y -i "$work/in.wav" -c:a libopus -b:a 32k \
    -application voip "$work/out.ogg"
  best_of "ffmpeg libopus (60 ms)" ffmpeg -nostdin -y -i "$work/in.wav" -c:a libopus -b:a 32k \
    -application voip -frame_duration 60 "$work/out.ogg"
} >"$work/results"

ours=$(head -1 "$work/results" | awk '{print $(NF-1)}')
printf '%-24s %9s %10s %14s\n' encoder seconds bytes "time vs velka"
while read -r line; do
  name=${line% * *}
  rest=${line##"$name "}
  seconds=${rest% *}
  bytes=${rest#* }
  printf '%-24s %9.3f %10s %13.2fx\n' "$name" "$seconds" "$bytes" \
    "$(awk -v a="$seconds" -v b="$ours" 'BEGIN { print a / b }')"
done <"$work/results"
