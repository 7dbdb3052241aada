# Sourced by the take scripts: the private folders of invoke_env.sh, `fail` and the reader of a
# WAV header's 32-bit fields.
. "$(dirname "${BASH_SOURCE[0]}")/invoke_env.sh"

fail() {
  echo "FAILED: $1"
  exit 1
}

u32_at() { od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' '; }
