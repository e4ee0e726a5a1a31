#!/bin/sh
# Starts the door on the demo board, in a scratch copy so the demo can be run again and again.
#   demo.sh         the door on this terminal, started LOCAL: you are the caller and the sysop
#   demo.sh PORT [HOST]  the board answers telnet calls on TCP port PORT, one at a time, call
#                   after call; this terminal is the sysop's console, and Jane Caller is the caller.
#                   The port listens on HOST, 127.0.0.1 unless given: only callers on this machine.
# UTF8=1 in the environment sends callers UTF-8 instead of code page 437 (--utf8).
# WEB=PORT in the environment starts tardex-web on 127.0.0.1:PORT in the board's folder, for as
# long as the demo runs, and writes the board's web.cfg with its address.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
door=$(cd "${TARDEX_BUILD:-$top/build}" && pwd)/tardex
port=${1:-}
host=${2:-127.0.0.1}
board=${TARDEX_DEMO_DIR:-$(mktemp -d /tmp/tardex-demo.XXXXXX)}
"$top/scripts/setup-board.sh" "$board" >/dev/null
echo "Demo board in $board"
cd "$board"
web=${WEB:-}
if [ -n "$web" ]; then
  echo "http://127.0.0.1:$web" > web.cfg
  # Its log goes to a file: the door's screen is this terminal.
  "$(dirname "$door")/tardex-web" --listen "127.0.0.1:$web" > web.log 2>&1 &
  web_pid=$!
  trap 'kill "$web_pid" 2>/dev/null; wait "$web_pid" 2>/dev/null' EXIT
  trap 'exit 130' INT TERM
  tries=0
  until grep -q "serving links" web.log 2>/dev/null; do
    if ! kill -0 "$web_pid" 2>/dev/null || [ "$tries" -ge 100 ]; then
      cat web.log >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  echo "Download links served on http://127.0.0.1:$web (log in $board/web.log)"
fi
# With the server beside it the door cannot take this shell's place: the shell stops the server
# when the door is done.
run() {
  if [ -n "$web" ]; then "$@"; else exec "$@"; fi
}
if [ -z "$port" ]; then
  run "$door" LOCAL
  exit
fi

# Each call is handed to the door as its standard input and output, as inetd or a systemd socket
# unit hands it, and the door speaks telnet on it (--stdio --telnet); the door's screen and keys
# are this terminal's (--console). When the door returns, the call ends; socat waits for the next.
TARDEX_DOOR=$door
TARDEX_CONSOLE=$(tty 2>/dev/null) || TARDEX_CONSOLE=
TARDEX_UTF8=
case ${UTF8:-} in "" | 0) ;; *) TARDEX_UTF8=--utf8 ;; esac
export TARDEX_DOOR TARDEX_CONSOLE TARDEX_UTF8
case $host in *:*) listen=tcp6-listen bind="[$host]" ;; *) listen=tcp4-listen bind=$host ;; esac
echo "Answering telnet calls on $host port $port; call with:"
echo "  telnet -8 ${host%%%*} $port"
run socat "$listen:$port,bind=$bind,reuseaddr,fork,max-children=1" \
  system:'exec "$TARDEX_DOOR" --stdio --telnet ${TARDEX_CONSOLE:+--console "$TARDEX_CONSOLE"} $TARDEX_UTF8',nofork
