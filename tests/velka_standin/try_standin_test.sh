#!/bin/bash
# The README's try command under an X display: scripts/try-standin.sh starts the service stand-in
# with its account and the stand-in build; a page script signs in through the sign-in page with the
# e-mail and password the script prints (checked to be the ones printed) and reports once the
# notes list shows. Stopping the
# script stops the stand-in and frees its port.
set -eu
root=$1
build=$2
work=$(mktemp -d)
try_pid=""
cleanup() {
  [ -n "$try_pid" ] && kill "$try_pid" 2>/dev/null && wait "$try_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/sign-in.js" <<'EOF'
if (window.__VELKA_BRIDGE__ && !window.__velkaTryCheck) {
  window.__velkaTryCheck = true;
  (async () => {
    const harness = await import("/gui-harness/upload-harness.js");
    try {
      await harness.signInThroughForm("ada@example.com", "correct-horse");
      const { data } = await harness.serviceClient.auth.getSession();
      await harness.report("notes-list", { path: location.pathname, email: data.session?.user.email ?? null });
    } catch (error) {
      await harness.report("notes-list", harness.failure(error));
    }
  })();
}
EOF

VELKA_BUILD_DIR=$build "$root/scripts/try-standin.sh" --page-script "$work/sign-in.js" \
  >"$work/out" 2>&1 &
try_pid=$!

# Waits up to `seconds` for a line of the output matching `pattern`.
await_line() {
  local pattern=$1 seconds=$2
  for _ in $(seq $((seconds * 2))); do
    grep -qE -- "$pattern" "$work/out" && return 0
    kill -0 "$try_pid" 2>/dev/null || break
    sleep 0.5
  done
  echo "FAILED: no line /$pattern/ in what the try script wrote:"
  cat "$work/out"
  exit 1
}

await_line '^  password: ' 120
email=$(sed -n 's/^  e-mail:   //p' "$work/out")
password=$(sed -n 's/^  password: //p' "$work/out")
if [ "$email:$password" != "ada@example.com:correct-horse" ]; then
  echo "FAILED: the script printed the account $email:$password"
  exit 1
fi

await_line '\[velka-standin\] report .*"notes-list"' 120
report=$(grep -m1 '\[velka-standin\] report .*"notes-list"' "$work/out")
if [[ $report != *'"path":"/"'* || $report != *"\"email\":\"$email\""* ]]; then
  echo "FAILED: the page reported: $report"
  cat "$work/out"
  exit 1
fi

url=$(grep -oE 'http://127\.0\.0\.1:[0-9]+' "$work/out" | head -1)
kill "$try_pid"
wait "$try_pid" || true
try_pid=""
if curl -s -o /dev/null "$url/auth/v1/health"; then
  echo "FAILED: the stand-in still answers at $url after the try script stopped"
  exit 1
fi
flock -n "${TMPDIR:-/tmp}/velka-standin-${url##*:}.lock" true ||
  { echo "FAILED: the port's lock is still held"; exit 1; }
echo "try-standin under Xvfb: signed in as $email and reached the notes list"
