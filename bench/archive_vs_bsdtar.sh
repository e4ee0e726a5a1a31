#!/bin/bash
# tardex-index and tardex-tape on large volumes, beside the tools that read the same volumes:
#   - indexing an ISO 9660 image of 10,000 files (650 MB, made by xorriso) beside bsdtar -tvf of it
#   - indexing a tar volume beside cat of it
#   - the peak memory of indexing a tar of 1 M small files beside one of 10 k
#   - restoring the last member of a 4 GB tar beside bsdtar -xOf of it
#   - indexing a board of 16 compressed volumes (read side by side on the cores) beside
#     bsdtar -tvf listing them one after another
#   bench/archive_vs_bsdtar.sh [BUILD_FOLDER]      (default: $TARDEX_BUILD, else build)
# ISO_FILES, ISO_MB, TAR_MB, MANY_FILES, BIG_TAR_GB and BOARD_MB make the volumes smaller for a
# quick run.
# Rows for the closing table go to $BENCH_TABLE when it is set.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-${TARDEX_BUILD:-build}}" && pwd)
index="$build/tardex-index"
tape="$build/tardex-tape"
[ -x "$index" ] && [ -x "$tape" ] || { echo "no $index or $tape: build first" >&2; exit 2; }
command -v bsdtar > /dev/null || { echo "bsdtar is missing (libarchive-tools)" >&2; exit 2; }
rounds=${ROUNDS:-5}
iso_files=${ISO_FILES:-10000}
iso_mb=${ISO_MB:-650}
tar_mb=${TAR_MB:-1000}
many_files=${MANY_FILES:-1000000}
big_tar_gb=${BIG_TAR_GB:-4}
board_mb=${BOARD_MB:-25}  # each of the 16 volumes of the board, before compression
paired() { /usr/bin/python3 "$here/paired.py" --rounds "$rounds" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A door folder whose table names one volume, in area 1.
board() {  # folder volume
  mkdir -p "$1/tape"
  printf '%s\r\n' Bench . - - - Pat Operator NO tape . . WILDCAT "One,0,r,1" "Two,0,r,2" "Three,0,r,3" \
    "Four,0,r,4" > "$1/tardex.cfg"
  printf '1 1 %s\n' "$2" > "$1/tardex.vol"
}

# Files of the same bytes, `count` of them making `mb` megabytes, in `folder`.
files() {  # folder count mb
  /usr/bin/python3 - "$@" << 'PY'
import os, sys
folder, count, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(folder, exist_ok=True)
data = os.urandom(mb * 1000000 // count)
for n in range(count):
    with open(os.path.join(folder, f"F{n:07d}.DAT"), "wb") as f:
        f.write(data)
PY
}

# A tar of `count` small files written straight from memory, without making the files.
many() {  # path count
  /usr/bin/python3 - "$@" << 'PY'
import io, sys, tarfile
path, count = sys.argv[1], int(sys.argv[2])
with tarfile.open(path, "w", format=tarfile.USTAR_FORMAT) as tar:
    for n in range(count):
        data = b"%07d\n" % n
        info = tarfile.TarInfo(f"d{n // 1000:04d}/small file {n:07d}.txt")
        info.size, info.mtime = len(data), 752241600
        tar.addfile(info, io.BytesIO(data))
PY
}

echo "making the volumes in $work"
files "$work/iso-files" "$iso_files" "$iso_mb"
xorriso -as mkisofs -quiet -R -J -o "$work/big.iso" "$work/iso-files" 2> /dev/null
rm -rf "$work/iso-files"
board "$work/iso" "$work/big.iso"

files "$work/tar-files" 1000 "$tar_mb"
tar -C "$work/tar-files" -cf "$work/big.tar" .
rm -rf "$work/tar-files"
board "$work/tar" "$work/big.tar"

many "$work/many.tar" "$many_files"
board "$work/many" "$work/many.tar"
many "$work/few.tar" $((many_files / 100))
board "$work/few" "$work/few.tar"

# One member of a few MB after a big run of data: the last file of the volume.
/usr/bin/python3 - "$work/huge.tar" "$big_tar_gb" << 'PY'
import os, sys, tarfile
path, gb = sys.argv[1], float(sys.argv[2])
chunk = os.urandom(64 << 20)
class Data:
    def __init__(self, size): self.left = size
    def read(self, n):
        n = min(n, self.left); self.left -= n
        return (chunk * (n // len(chunk) + 1))[:n] if n > len(chunk) else chunk[:n]
with tarfile.open(path, "w", format=tarfile.GNU_FORMAT) as tar:
    for n in range(int(gb * 16)):
        info = tarfile.TarInfo(f"part{n:03d}.bin"); info.size = 64 << 20
        tar.addfile(info, Data(info.size))
    info = tarfile.TarInfo("WANTED.BIN"); info.size = 4 << 20
    tar.addfile(info, Data(info.size))
PY
board "$work/huge" "$work/huge.tar"
(cd "$work/huge" && "$index" --quiet > /dev/null)
mkdir -p "$work/restored"
# Each run restores anew: a file already there would be kept (the answer is no).
printf '#!/bin/sh\nrm -f %s/restored/WANTED.BIN\nexec %s --map %s RESTORE %s/restored/WANTED.BIN /V=1 < /dev/null\n' \
  "$work" "$tape" "$work/huge/tape/tardex.map" "$work" > "$work/restore.sh"
chmod 755 "$work/restore.sh"
printf '#!/bin/sh\nrm -f %s/restored/WANTED.BIN\nexec bsdtar -xOf %s WANTED.BIN > %s/restored/WANTED.BIN\n' \
  "$work" "$work/huge.tar" "$work" > "$work/bsdtar.sh"
chmod 755 "$work/bsdtar.sh"

# Sixteen tar.gz volumes of 2,000 files each, text that compresses as a board's files do; the
# table names them all, four to an area.
/usr/bin/python3 - "$work/sixteen" "$board_mb" << 'PY'
import io, os, random, sys, tarfile
folder, mb = sys.argv[1], int(sys.argv[2])
os.makedirs(folder, exist_ok=True)
words = [bytes(random.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(2, 9))) for _ in range(5000)]
size = mb * 1000000 // 2000
text = b" ".join(random.choices(words, k=400000))
for v in range(1, 17):
    with tarfile.open(os.path.join(folder, f"vol{v:02d}.tar.gz"), "w:gz", compresslevel=6) as tar:
        for n in range(2000):
            at = random.randrange(len(text) - size)
            data = text[at:at + size]
            info = tarfile.TarInfo(f"area{v:02d}/file {n:05d} of volume {v}.txt")
            info.size, info.mtime = len(data), 752241600
            tar.addfile(info, io.BytesIO(data))
PY
board "$work/board16" "$work/sixteen/vol01.tar.gz"
for v in $(seq 1 16); do printf '%d %d %s\n' "$v" $(((v - 1) / 4 + 1)) "$work/sixteen/vol$(printf %02d "$v").tar.gz"; done \
  > "$work/board16/tardex.vol"
printf '#!/bin/sh\nfor v in %s/sixteen/vol*.tar.gz; do bsdtar -tvf "$v" || exit 1; done\n' "$work" > "$work/list16.sh"
chmod 755 "$work/list16.sh"

mb() { echo $(($(wc -c < "$1") / 1000000)); }
paired --cwd "$work/iso" --workload "tardex-index, an ISO of $iso_files files ($(mb "$work/big.iso") MB)" \
  --beside-label "bsdtar -tvf of it" --ours "$index --quiet" --beside "bsdtar -tvf $work/big.iso"
paired --cwd "$work/tar" --workload "tardex-index, a tar volume ($(mb "$work/big.tar") MB)" \
  --beside-label "cat of it" --ours "$index --quiet" --beside "cat $work/big.tar"
paired --memory --cwd "$work/many" --beside-cwd "$work/few" \
  --workload "peak memory of tardex-index, a tar of $many_files small files" \
  --beside-label "the same on $((many_files / 100)) files" --ours "$index --quiet" --beside "$index --quiet"
paired --workload "tardex-tape, the last member of a $(mb "$work/huge.tar") MB tar" \
  --beside-label "bsdtar -xOf of it" --ours "$work/restore.sh" --beside "$work/bsdtar.sh"
paired --cwd "$work/board16" \
  --workload "tardex-index, a board of 16 tar.gz volumes ($(du -sm "$work/sixteen" | cut -f1) MB), $(nproc) cores" \
  --beside-label "bsdtar -tvf of each in turn" --ours "$index --quiet" --beside "$work/list16.sh"
