#!/bin/bash
# A 200 MiB link downloaded by curl from tardex-web, beside nginx serving the same file.
#   bench/web_vs_nginx.sh [BUILD_FOLDER]      (default: $TARDEX_BUILD, else build)
# Rows for the closing table go to $BENCH_TABLE when it is set; the status is 1 when tardex-web
# is slower than 0.9 x nginx.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-${TARDEX_BUILD:-build}}" && pwd)
exec /usr/bin/python3 "$here/web_vs_nginx.py" "$build" --rounds "${ROUNDS:-9}" ${BENCH_TABLE:+--table "$BENCH_TABLE"}
