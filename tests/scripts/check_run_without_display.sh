#!/usr/bin/env bash
# run.sh builds and starts the window. On a machine without a display the
# program must fail with Qt's own message and add nothing of its own.
# $1: a build folder of its own.
set -u
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM BUILD_DIR="$1" \
  bash "$(dirname "$0")/../../scripts/run.sh" 2>&1)"
rc=$?
echo "$out"
if [ "$rc" -eq 0 ]; then
  echo "run.sh exited 0 without a display to show the window on"
  exit 1
fi
[ -x "$1/app/velmora" ] || { echo "run.sh did not build the program"; exit 1; }
grep -q "could not connect to display" <<<"$out" || { echo "Qt's message is missing"; exit 1; }
if grep -q "^velmora:" <<<"$out"; then
  echo "the program added a message of its own"
  exit 1
fi
