#!/bin/sh
# Runs every benchmark against the build folder given (default: build).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
echo "== the door at rest"; /usr/bin/python3 "$top/bench/door_idle.py" "$build"
for script in "$top"/bench/*.sh; do
  [ "$(basename "$script")" = run-all.sh ] && continue
  echo "== $(basename "$script")"; sh "$script" "$build"
done
