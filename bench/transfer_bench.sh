#!/bin/sh
# A 20 MB Zmodem transfer through the door beside sz run directly on the same kind of line.
#   bench/transfer_bench.sh [BUILD_FOLDER]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$top/bench/transfer_bench.py" "${1:-$top/build}"
