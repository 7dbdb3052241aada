#!/usr/bin/env bash
# The cost of saving a note's audio as the page does: `save_bytes_to_file` with the bytes as a JSON
# byte list, through velka-invoke's script input. BYTES defaults to 30,000,000 (about two hours of
# 32 kbit/s Opus). For each of RUNS runs: wall time and peak resident memory (/usr/bin/time -v),
# beside a run that saves one byte (the process's own start-up and exit); the saved file is checked
# against the bytes sent.
#   bench/recording/save_bytes.sh [BUILD_DIR]   (default: build; BYTES=30000000 RUNS=3)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-${VELKA_BUILD_DIR:-build}}
bytes=${BYTES:-30000000}
runs=${RUNS:-3}
invoke=$build/tools/velka-invoke
[ -x "$invoke" ] || cmake --build "$build" --target velka-invoke >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data

# The recordings folder is where velka-invoke may write without a save dialog.
folder=$("$invoke" recordings_dir_path 2>/dev/null | sed -n 's/^ok "\(.*\)"$/\1/p')
[ -n "$folder" ] || {
  echo "recordings_dir_path gave no folder" >&2
  exit 1
}
mkdir -p "$folder"

# script COUNT TARGET: a one-line velka-invoke script saving COUNT random bytes to TARGET; the bytes
# themselves go to TARGET.expected.
script() {
  node -e '
    const { randomBytes } = require("node:crypto");
    const { writeFileSync } = require("node:fs");
    const [count, target] = process.argv.slice(1);
    const bytes = randomBytes(Number(count));
    writeFileSync(`${target}.expected`, bytes);
    process.stdout.write(`save_bytes_to_file {"path":${JSON.stringify(target)},"bytes":[${bytes.join(",")}]}\n`);
  ' "$1" "$2"
}

# measure SCRIPT TARGET: "seconds peak-kib" of one run; fails unless the file holds the bytes.
measure() {
  : >"$2"
  /usr/bin/time -v -o "$work/time" "$invoke" - <"$1" >"$work/answer" 2>/dev/null
  grep -q '^ok' "$work/answer" || {
    echo "save_bytes_to_file failed: $(head -c 300 "$work/answer")" >&2
    exit 1
  }
  cmp -s "$2" "$2.expected" || {
    echo "the saved file differs from the bytes sent" >&2
    exit 1
  }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0
                 for (i = 1; i <= n; i++) s = s * 60 + t[i] }
               /Maximum resident set size/ { kib = $2 }
               END { printf "%.2f %d\n", s, kib }' "$work/time"
}

big=$folder/bench-save.ogg
small=$folder/bench-save-one.ogg
script "$bytes" "$big" >"$work/big.txt"
script 1 "$small" >"$work/small.txt"
echo "script line: $(stat -c %s "$work/big.txt") bytes of JSON for $bytes bytes"

for run in $(seq "$runs"); do
  read -r base_s base_kib < <(measure "$work/small.txt" "$small")
  read -r s kib < <(measure "$work/big.txt" "$big")
  printf 'run %d: %s s, peak %d MiB (one byte: %s s, %d MiB)\n' \
    "$run" "$s" $((kib / 1024)) "$base_s" $((base_kib / 1024))
done
