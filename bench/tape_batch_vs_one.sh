#!/bin/bash
# tardex-tape restoring a batch of 20 files of one gzip'd tar volume (about 400 MB) in one run,
# beside restoring the volume's last file alone: both read the volume to its end once, so the
# batch should cost little more than its last file.
#   bench/tape_batch_vs_one.sh [BUILD_FOLDER]      (default: $TARDEX_BUILD, else build)
# BATCH_MB makes the volume smaller for a quick run (the megabytes of the .tar.gz, roughly);
# ROUNDS the rounds in turn (default 5). Rows for the closing table go to $BENCH_TABLE when set.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-${TARDEX_BUILD:-build}}" && pwd)
index="$build/tardex-index"
tape="$build/tardex-tape"
[ -x "$index" ] && [ -x "$tape" ] || { echo "no $index or $tape: build first" >&2; exit 2; }
rounds=${ROUNDS:-5}
batch_mb=${BATCH_MB:-400}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "making the volume in $work"
# 400 files of text that compresses as a board's files do (to about half), written as a tar
# stream straight into gzip.
/usr/bin/python3 - "$batch_mb" << 'PY' | gzip -6 > "$work/batch.tar.gz"
import io, random, sys, tarfile
mb = int(sys.argv[1])
rng = random.Random(28)
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(5000)]
text = b" ".join(rng.choices(words, k=400000))
size = mb * 1000000 * 215 // 100 // 400  # before compression
with tarfile.open(fileobj=sys.stdout.buffer, mode="w|", format=tarfile.GNU_FORMAT) as tar:
    for n in range(400):
        at = rng.randrange(len(text) - min(size, len(text) // 2))
        data = (text[at:] + text * (size // len(text) + 1))[:size]
        info = tarfile.TarInfo(f"files/F{n:04d}.TXT")
        info.size, info.mtime = len(data), 752241600
        tar.addfile(info, io.BytesIO(data))
PY
mkdir -p "$work/board/tape" "$work/restored"
printf '%s\r\n' Bench . - - - Pat Operator NO tape . . WILDCAT "One,0,r,1" "Two,0,r,2" "Three,0,r,3" \
  "Four,0,r,4" > "$work/board/tardex.cfg"
printf '1 1 %s\n' "$work/batch.tar.gz" > "$work/board/tardex.vol"
(cd "$work/board" && "$index" --quiet > /dev/null)

# Every twentieth file, the volume's last one the last of them. Each run restores anew: a file
# already there would be kept (the answer is no).
batch=$(for n in $(seq 19 20 399); do printf ' %s/restored/F%04d.TXT' "$work" "$n"; done)
printf '#!/bin/sh\nrm -f %s/restored/*\nexec %s --map %s RESTORE%s /V=1 < /dev/null\n' \
  "$work" "$tape" "$work/board/tape/tardex.map" "$batch" > "$work/batch.sh"
printf '#!/bin/sh\nrm -f %s/restored/*\nexec %s --map %s RESTORE %s/restored/F0399.TXT /V=1 < /dev/null\n' \
  "$work" "$tape" "$work/board/tape/tardex.map" "$work" > "$work/last.sh"
chmod 755 "$work/batch.sh" "$work/last.sh"
"$work/batch.sh" > /dev/null
[ "$(ls "$work/restored" | wc -l)" = 20 ] || { echo "the batch did not restore 20 files" >&2; exit 1; }

/usr/bin/python3 "$here/paired.py" --rounds "$rounds" \
  --workload "tardex-tape, 20 files of a $(($(wc -c < "$work/batch.tar.gz") / 1000000)) MB tar.gz in one run" \
  --beside-label "its last file alone" --ours "$work/batch.sh" --beside "$work/last.sh"
