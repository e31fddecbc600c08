#!/usr/bin/env bash
# Installs what building and testing Velmora needs (Debian). Uses sudo when
# not root. Does nothing when everything is already there.
set -euo pipefail
PACKAGES=(cmake ninja-build g++ libgtest-dev libbenchmark-dev
  libasound2-dev libasound2-plugins pulseaudio pulseaudio-utils sox
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core libx11-dev xvfb xdotool)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
