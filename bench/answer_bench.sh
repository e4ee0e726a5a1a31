#!/bin/sh
# One answer of the door on a telnet socket beside the same answer on a pseudo-terminal line.
#   bench/answer_bench.sh [BUILD_FOLDER] [ROUNDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$top/bench/answer_bench.py" "${1:-$top/build}" ${2:+"$2"}
