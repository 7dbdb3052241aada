#!/bin/sh
# Fails when the executable exports any sqlite3_ symbol: the system SQLite that GTK and WebKit load
# would then bind to the bundled SQLCipher.
set -eu
executable=$1
symbols=$(nm -D --defined-only "$executable")
leaked=$(printf '%s\n' "$symbols" | grep -E '[[:space:]]sqlite3_' || true)
if [ -n "$leaked" ]; then
  echo "$executable exports SQLite symbols:"
  printf '%s\n' "$leaked"
  exit 1
fi
echo "$executable exports no sqlite3_ symbols"
