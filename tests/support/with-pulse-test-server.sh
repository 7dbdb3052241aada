#!/usr/bin/env bash
# Runs a command against a PulseAudio test server of its own and answers the command's status:
# the wrapper of the "audio" label's script tests.
set -u
source "$(dirname "$0")/../../scripts/pulse-test-server.sh"
trap pulse_test_server_stop EXIT
trap 'exit 143' TERM INT
pulse_test_server_start || exit 1
"$@"
