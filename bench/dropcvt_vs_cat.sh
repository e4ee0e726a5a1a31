#!/bin/bash
# dropcvt on a board whose user file holds 1 M records with the caller in the last one, beside cat
# of the same user file; and its memory beside the same conversion on a user file of 1 k records.
#   bench/dropcvt_vs_cat.sh [BUILD_FOLDER]      (default: $TARDEX_BUILD, else build)
# Rows for the closing table go to $BENCH_TABLE when it is set.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-${TARDEX_BUILD:-build}}" && pwd)
dropcvt="$build/dropcvt"
[ -x "$dropcvt" ] || { echo "no $dropcvt: build first" >&2; exit 2; }
rounds=${ROUNDS:-11}
paired() { /usr/bin/python3 "$here/paired.py" --rounds "$rounds" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The demo board's RBBS files; its user file holds the sysop, JANE CALLER (the caller of its
# DORINFO1.DEF) and RALPH READER, 128 bytes each.
board() {  # folder records
  mkdir -p "$1"
  cp "$here/../demo/rbbs/DORINFO1.DEF" "$here/../demo/rbbs/TIMELIM.DAT" "$here/../demo/rbbs/dropcvt.cfg" "$1"
  /usr/bin/python3 - "$here/../demo/rbbs/USERS" "$1/USERS" "$2" << 'EOF'
import sys
demo = open(sys.argv[1], "rb").read()
jane, ralph = demo[128:256], demo[256:384]
with open(sys.argv[2], "wb") as out:
    for _ in range((int(sys.argv[3]) - 1) // 10000):
        out.write(ralph * 10000)
    out.write(ralph * ((int(sys.argv[3]) - 1) % 10000) + jane)
EOF
}

board "$work/big" 1000000
board "$work/small" 1000
cat "$work/big/USERS" > /dev/null
(cd "$work/big" && "$dropcvt" > /dev/null)
[ "$(head -n 1 "$work/big/CALLINFO.BBS")" = $'JANE CALLER\r' ] || { echo "dropcvt did not find the caller" >&2; exit 1; }

megabytes=$(($(wc -c < "$work/big/USERS") / 1000000))
paired --cwd "$work/big" --workload "dropcvt, the caller last of 1 M records ($megabytes MB)" \
  --beside-label "cat of the user file" --ours "$dropcvt" --beside "cat USERS"
paired --memory --cwd "$work/big" --workload "peak memory of dropcvt, 1 M records" \
  --beside-label "cat of the user file" --ours "$dropcvt" --beside "cat USERS"
paired --memory --cwd "$work/big" --beside-cwd "$work/small" --workload "peak memory of dropcvt, 1 M records" \
  --beside-label "the same on 1 k records" --ours "$dropcvt" --beside "$dropcvt"
