#!/usr/bin/env bash
# Sets up the machine, builds Velmora and starts it (the main window).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel --target velmora
exec "$BUILD_DIR/app/velmora"
