#!/bin/sh
# A 20 MB Zmodem download through the door on a telnet socket beside sz on a raw socket.
#   bench/telnet_bench.sh [BUILD_FOLDER] [RUNS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$top/bench/telnet_bench.py" "${1:-$top/build}" ${2:+"$2"}
