#!/bin/sh
# A batch of 20 small files through the door beside one sz sending them on the same kind of line.
#   bench/batch_bench.sh [BUILD_FOLDER]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$top/bench/batch_bench.py" "${1:-$top/build}"
