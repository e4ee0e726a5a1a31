#!/bin/sh
# Makes a ready-to-run copy of the demo board in the folder given (created when missing):
# the settings filled in with the folder's own path, and the tape volumes built.
set -eu
src=$(cd "$(dirname "$0")/../demo" && pwd)
board=${1:?usage: setup-board.sh FOLDER}
mkdir -p "$board"
board=$(cd "$board" && pwd)
cp -R "$src"/. "$board"/
rm -f "$board/tardex.cfg.in"
sed "s#@BOARD@#$board#g" "$src/tardex.cfg.in" > "$board/tardex.cfg"
if [ -x "$board/make-tapes.sh" ]; then "$board/make-tapes.sh" "$board"; fi
echo "$board"
