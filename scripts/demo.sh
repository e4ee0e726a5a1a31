#!/bin/sh
# Starts the door on the demo board, in a scratch copy so the demo can be run again and again.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
board=${TARDEX_DEMO_DIR:-$(mktemp -d /tmp/tardex-demo.XXXXXX)}
"$top/scripts/setup-board.sh" "$board" >/dev/null
echo "Demo board in $board"
cd "$board"
exec "$top/build/tardex" LOCAL
