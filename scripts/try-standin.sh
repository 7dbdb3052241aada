#!/usr/bin/env bash
# Shows velka working on this machine without an account at the hosted note service: starts the
# service stand-in on the stand-in build's port with one account, prints the account's e-mail and
# password, and runs the stand-in build of the app under your display until you close it. The app
# gets a fresh profile of its own each run; closing it (or Ctrl+C) stops the stand-in and removes
# what both made.
#   scripts/try-standin.sh [velka-standin arguments...]     (VELKA_BUILD_DIR, "build" by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELKA_BUILD_DIR:-build}
app=$build/tools/velka-standin/velka-standin
email=ada@example.com
password=correct-horse

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "try-standin: no display; run it in your desktop session (or under xvfb-run -a)" >&2
  exit 1
fi
if [ ! -f "$build/build.ninja" ]; then
  echo "try-standin: no build in $build; run the set-up and build command of README.md first" >&2
  exit 1
fi
cmake --build "$build" --target velka-standin >/dev/null

{ read -r url; read -r key; } < <("$app" --service)
# The stand-in build's port is fixed: a run holds its lock while it owns the stand-in there.
exec 9>"${TMPDIR:-/tmp}/velka-standin-${url##*:}.lock"
if ! flock -n 9; then
  echo "try-standin: another run uses $url; waiting for it to end"
  flock 9
fi

profile=$(mktemp -d)
standin_pid=""
app_pid=""
stop() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null && wait "$standin_pid" 2>/dev/null
  rm -rf "$profile"
}
trap 'stop; exit 130' INT TERM
trap stop EXIT

node_modules/.bin/vite-node tools/service-standin/main.ts --port "${url##*:}" \
  --public-key "$key" --user "$email:$password" >"$profile/standin.log" 2>&1 &
standin_pid=$!
for _ in $(seq 120); do
  grep -q '^STANDIN_STORAGE=' "$profile/standin.log" && break
  if ! kill -0 "$standin_pid" 2>/dev/null; then
    echo "try-standin: the stand-in did not start:" >&2
    cat "$profile/standin.log" >&2
    exit 1
  fi
  sleep 0.5
done
grep -q '^STANDIN_STORAGE=' "$profile/standin.log" || {
  echo "try-standin: the stand-in did not start within a minute" >&2
  exit 1
}

cat <<EOF
The service stand-in runs at $url with one account:
  e-mail:   $email
  password: $password
Sign in with "Continue with Email". Close the window (or press Ctrl+C here) to stop both.
EOF

mkdir -p "$profile/data" "$profile/config" "$profile/cache"
XDG_DATA_HOME=$profile/data XDG_CONFIG_HOME=$profile/config XDG_CACHE_HOME=$profile/cache \
  "$app" "$@" &
app_pid=$!
wait "$app_pid"
