# Sourced by the velka-invoke scripts: the application's data and runtime folders in a private
# folder `$work` that goes at exit (with the tone playing into the microphone, `$tone`, if any),
# and the take folder `$recordings`.
work=$(mktemp -d)
trap 'kill ${tone:-} 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
recordings="$XDG_DATA_HOME/com.quillmoor.velka/recordings"
