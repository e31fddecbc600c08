#!/usr/bin/env bash
# While the build has no program, run.sh must say there is nothing to start
# and fail, instead of reporting success. $1: a build folder of its own.
set -u
out="$(BUILD_DIR="$1" bash "$(dirname "$0")/../../scripts/run.sh" 2>&1)"
rc=$?
echo "$out"
if [ "$rc" -eq 0 ]; then
  echo "run.sh exited 0 without a program to start"
  exit 1
fi
grep -q "no program to start" <<<"$out" || { echo "run.sh did not say why it failed"; exit 1; }
