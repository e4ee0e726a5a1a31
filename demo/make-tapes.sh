#!/bin/sh
# Builds the demo board's tape volumes from tape-contents.txt, one file a line:
#     volume<TAB>name<TAB>size in bytes
# Volume V becomes tape/volumes/V.tar holding each of its files with exactly its size. The
# contents are the same on every run (the file's name on a line, then every byte value over and
# over), so a file that went through restore and transfer can be checked byte for byte.
#
# usage: make-tapes.sh [BOARD]     BOARD is the board's folder, by default the one this script is in
set -eu
board=$(cd "${1:-$(dirname "$0")}" && pwd)
list=$board/tape-contents.txt
if [ ! -f "$list" ]; then
  echo "make-tapes.sh: $list is missing; no volumes made" >&2
  exit 0
fi
volumes=$board/tape/volumes
work=$(mktemp -d "${TMPDIR:-/tmp}/make-tapes.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# 256 bytes, each value once, doubled up to 64 KiB.
i=0
while [ "$i" -lt 256 ]; do
  # shellcheck disable=SC2059
  printf "\\$(printf '%03o' "$i")"
  i=$((i + 1))
done > "$work/block"
n=0
while [ "$n" -lt 8 ]; do
  cat "$work/block" "$work/block" > "$work/double"
  mv "$work/double" "$work/block"
  n=$((n + 1))
done

tab=$(printf '\t')
while IFS=$tab read -r volume name size rest; do
  case $volume in '' | '#'*) continue ;; esac
  size=${size%"$(printf '\r')"}
  case $volume$name in
    */* | *..*)
      echo "make-tapes.sh: skipped volume '$volume' file '$name': no folders on a tape" >&2
      continue
      ;;
  esac
  case $size in '' | *[!0-9]*)
    echo "make-tapes.sh: skipped $name: size '$size' is not a number of bytes" >&2
    continue
    ;;
  esac
  mkdir -p "$work/$volume"
  { printf '%s\n' "$name"; while cat "$work/block"; do :; done; } 2>/dev/null | head -c "$size" > "$work/$volume/$name"
done < "$list"

mkdir -p "$volumes"
for folder in "$work"/*/; do
  [ -d "$folder" ] || continue
  volume=$(basename "$folder")
  (cd "$folder" && find . -type f -exec chmod 644 {} + &&
    find . -type f | sed 's|^\./||' | LC_ALL=C sort |
    tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner --verbatim-files-from -T - -cf "$work/$volume.tar")
  mv -f "$work/$volume.tar" "$volumes/$volume.tar"
  echo "volume $volume: $(tar -tf "$volumes/$volume.tar" | wc -l) files"
done
