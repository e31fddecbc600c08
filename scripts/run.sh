#!/usr/bin/env bash
# Sets up the machine, builds Velmora and starts it. Until the program (its
# main window) is part of the build there is nothing to start: the script
# says so and fails, without building the libraries for nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
targets="$(cmake --build "$BUILD_DIR" --target help)"
if ! grep -q '^velmora:' <<<"$targets"; then
  echo "Velmora has no program to start yet: the main window is not part of the build." >&2
  exit 1
fi
cmake --build "$BUILD_DIR" --parallel --target velmora
exec "$BUILD_DIR/app/velmora"
