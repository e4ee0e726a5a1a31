#!/bin/sh
# Builds the demo board's tape volumes from tape-contents.txt, one file a line, parted by tabs:
#     volume<TAB>name<TAB>size in bytes[<TAB>date YYYY-MM-DD[<TAB>description]]
# and then its catalogues and area lists with tardex-index. Each volume is packed as the board's
# volumes table (tardex.vol) names it: a tar (compressed or not), a zip, an ISO 9660 image with
# Rock Ridge and Joliet names, or a folder. The descriptions go into a FILES.BBS on the volume,
# except on a zip volume, where every .ZIP file is itself a zip with its FILE_ID.DIZ inside.
# A file's contents are the same on every run (its name on a line, then every byte value over
# and over), so a file that went through restore and transfer can be checked byte for byte.
# Volumes the list names no file of are left as they are.
#
# usage: make-tapes.sh [BOARD]     BOARD is the board's folder, by default the one this script is in
set -eu
board=$(cd "${1:-$(dirname "$0")}" && pwd)
list=$board/tape-contents.txt
table=$board/tardex.vol
if [ ! -f "$list" ] || [ ! -f "$table" ]; then
  echo "make-tapes.sh: $list or $table is missing; no volumes made" >&2
  exit 0
fi
# Filled in by setup-board.sh with the folder of tardex-index and tardex-tape.
bin="@TARDEX_BIN@"
case $bin in /*) index=$bin/tardex-index ;; *) index=tardex-index ;; esac
# Zip keeps local time; one time zone for the packing and the lists keeps every date as written.
TZ=UTC
export TZ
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

# Where the table puts a volume: its path, relative to the board unless absolute.
volume_path() {
  while read -r number area where rest; do
    case $number in '' | '#'*) continue ;; esac
    if [ "$number" = "$1" ]; then
      case $where in /*) echo "$where" ;; *) echo "$board/$where" ;; esac
      return 0
    fi
  done < "$table"
  return 1
}

contents() { # name size
  { printf '%s\n' "$1"; while cat "$work/block"; do :; done; } 2>/dev/null | head -c "$2"
}

tab=$(printf '\t')
while IFS=$tab read -r volume name size date description; do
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
  target=$(volume_path "$volume") || {
    echo "make-tapes.sh: skipped $name: volume $volume is not in tardex.vol" >&2
    continue
  }
  folder=$work/volumes/$volume
  mkdir -p "$folder"
  stamp="${date:-1994-03-01} 12:00:00 UTC"
  case $target:$name in
    *.zip:*.[Zz][Ii][Pp])
      # A zip of its own: the description as its FILE_ID.DIZ, the contents as the program.
      inner=$work/inner.$volume
      rm -rf "$inner" && mkdir -p "$inner"
      printf '%s\r\n' "$description" > "$inner/FILE_ID.DIZ"
      contents "$name" "$size" > "$inner/${name%.*}.DAT"
      touch -d "$stamp" "$inner/FILE_ID.DIZ" "$inner/${name%.*}.DAT"
      (cd "$inner" && zip -q -X "$folder/$name" FILE_ID.DIZ "${name%.*}.DAT")
      ;;
    *)
      contents "$name" "$size" > "$folder/$name"
      if [ -n "$description" ]; then
        case $name in *' '*) shown="\"$name\"" ;; *) shown=$name ;; esac
        printf '%-12s  %s\r\n' "$shown" "$description" >> "$folder/FILES.BBS"
      fi
      ;;
  esac
  touch -d "$stamp" "$folder/$name"
done < "$list"

for folder in "$work"/volumes/*/; do
  [ -d "$folder" ] || continue
  volume=$(basename "$folder")
  target=$(volume_path "$volume")
  mkdir -p "$(dirname "$target")"
  if [ -f "$folder/FILES.BBS" ]; then touch -d "1994-03-01 12:00:00 UTC" "$folder/FILES.BBS"; fi
  find "$folder" -type f -exec chmod 644 {} +
  packed=$work/packed.$volume
  case $target in
    */)
      rm -rf "$target" && mkdir -p "$target" && cp -p "$folder"/* "$target"
      packed=
      ;;
    *.zip) (cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | zip -q -X "$packed" -@) ;;
    *.iso) xorriso -as mkisofs -quiet -R -J -V "VOLUME_$volume" -o "$packed" "$folder" 2>/dev/null ;;
    *)
      case $target in
        *.tar.xz | *.txz) compress=--xz ;;
        *.tar.gz | *.tgz) compress=--gzip ;;
        *.tar.bz2) compress=--bzip2 ;;
        *) compress= ;;
      esac
      (cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort |
        tar --sort=name --owner=0 --group=0 --numeric-owner --verbatim-files-from $compress -T - -cf "$packed")
      ;;
  esac
  [ -z "$packed" ] || mv -f "$packed" "$target"
  echo "volume $volume: $(find "$folder" -type f ! -name FILES.BBS | wc -l) files in $target"
done

# The door's lists and catalogues, and the tape utility's map, from the volumes.
# A member it could not read is reported and skipped (status 1); nothing written (2) is the end.
status=0
(cd "$board" && "$index" --quiet > /dev/null) || status=$?
if [ "$status" -eq 1 ]; then
  echo "make-tapes.sh: tardex-index did not read every volume; see above" >&2
elif [ "$status" -ne 0 ]; then
  echo "make-tapes.sh: tardex-index wrote no lists or catalogues; see above" >&2
  exit 1
fi
