#!/bin/sh
# Makes a ready-to-run copy of the demo board in the folder given (created when missing): the
# settings filled in with the folder's own path, the tape volumes built and the lists made from
# them by tardex-index, with tardex-tape as the board's TAPE.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../demo" 2>/dev/null && pwd || echo "$here")
board=${1:?usage: setup-board.sh FOLDER}

# tardex-index and tardex-tape: in the build folder named by TARDEX_BUILD, the source tree's
# build/, the bin/ of the prefix this script is installed under, or on PATH.
programs() {
  for dir in "${TARDEX_BUILD:-}" "$here/../${TARDEX_BUILD:-build}" "$here/../build" "$here/../../../bin"; do
    if [ -n "$dir" ] && [ -x "$dir/tardex-index" ] && [ -x "$dir/tardex-tape" ]; then
      (cd "$dir" && pwd)
      return 0
    fi
  done
  found=$(command -v tardex-index) && dirname "$found"
}
bin=$(programs) || {
  echo "setup-board.sh: tardex-index is not built or installed" >&2
  exit 1
}

mkdir -p "$board"
board=$(cd "$board" && pwd)
[ "$src" = "$board" ] || cp -R "$src"/. "$board"/
rm -f "$board/tardex.cfg.in"
sed "s#@BOARD@#$board#g" "$src/tardex.cfg.in" > "$board/tardex.cfg"
for script in make-tapes.sh tape/TAPE; do
  sed "s#@TARDEX_BIN@#$bin#g" "$src/$script" > "$board/$script.new"
  chmod 755 "$board/$script.new"
  mv -f "$board/$script.new" "$board/$script"
done
"$board/make-tapes.sh" "$board"
echo "$board"
