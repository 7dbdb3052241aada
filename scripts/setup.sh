#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine. Idempotent.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config git ca-certificates clang-format
  # C++ libraries
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libfmt-dev libasio-dev
  libopus-dev libogg-dev libssl-dev libbrotli-dev libcurl4-openssl-dev libpulse-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libnotify-dev libx11-dev
  libicu-dev libxcb1-dev libxtst-dev
  # runtime tools and test services
  ffmpeg opus-tools oggz-tools pulseaudio pulseaudio-utils sox xvfb xauth imagemagick dbus xdg-utils
  chromium time
  # fonts for every interface language's script (Japanese, Korean, Chinese)
  fonts-noto-cjk
  # the hosted-service stand-in's database server (started privately by the tests)
  postgresql postgresql-contrib
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js 20 with npm comes with the machine image; Debian's own node is older and only a fallback.
command -v npm >/dev/null || missing+=(nodejs npm)
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
