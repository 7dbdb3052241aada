# Sourced by the take scripts: `velka-invoke`'s data and runtime folders in a private folder that
# goes at exit (with the tone playing into the microphone, `$tone`), the take folder, `fail` and
# the reader of a WAV header's 32-bit fields.
work=$(mktemp -d)
trap 'kill $tone 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
recordings="$XDG_DATA_HOME/com.quillmoor.velka/recordings"

fail() {
  echo "FAILED: $1"
  exit 1
}

u32_at() { od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' '; }
