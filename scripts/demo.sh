#!/bin/sh
# Starts the door on the demo board, in a scratch copy so the demo can be run again and again.
#   demo.sh         the door on this terminal, started LOCAL: you are the caller and the sysop
#   demo.sh PORT    the board answers calls on TCP port PORT, one at a time, call after call;
#                   this terminal is the sysop's console, and Jane Caller is the caller
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
door=$(cd "${TARDEX_BUILD:-$top/build}" && pwd)/tardex
port=${1:-}
board=${TARDEX_DEMO_DIR:-$(mktemp -d /tmp/tardex-demo.XXXXXX)}
"$top/scripts/setup-board.sh" "$board" >/dev/null
echo "Demo board in $board"
cd "$board"
if [ -z "$port" ]; then
  exec "$door" LOCAL
fi

# Each call gets a pseudo-terminal of its own, joined to the connection, and the door is started
# on it as the board would start it over a modem: CALLINFO.BBS says COM1, and COM1 is that
# pseudo-terminal. The door's screen and keys are this terminal's. When the door returns, nothing
# holds the pseudo-terminal any more and socat ends the connection; then it waits for the next.
echo "Answering on TCP port $port; call with:"
echo "  socat tcp:localhost:$port system:'minicom -o -D \$(tty) -R CP437 </dev/tty >/dev/tty',pty,raw,echo=0"
TARDEX_DOOR=$door
export TARDEX_DOOR
exec socat tcp-listen:"$port",reuseaddr,fork,max-children=1 \
  system:'TARDEX_COM1=$(tty) && export TARDEX_COM1 && exec \"$TARDEX_DOOR\" </dev/tty >/dev/tty',pty,raw,echo=0
