#!/bin/bash
# Times the door's catalogue search beside cat (the floor: reading the files and nothing else) and
# grep on the same four catalogues, for a name that is in none of them, and shows that the search's
# memory stays the same whatever the catalogues' size.
#   bench/catalogue_vs_tools.sh [BUILD_FOLDER]      (default: $TARDEX_BUILD, else build)
set -euo pipefail

build=${1:-${TARDEX_BUILD:-build}}
search="$build/bench/catalogue_bench_search"
[ -x "$search" ] || { echo "no $search: build the benchmarks first" >&2; exit 2; }
runs=${RUNS:-21}
name=NOSUCHFL.ZIP

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Catalogue lines in the fixed columns: name 1-8, extension 10-12, size 13-23, then date and remark.
make_catalogue() {  # lines seed file
  awk -v lines="$1" -v seed="$2" 'BEGIN {
    srand(seed)
    split("ZIP ARJ LZH EXE TXT GIF COM DOC", exts, " ")
    chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"
    for (i = 0; i < lines; i++) {
      len = 3 + int(rand() * 6); n = ""
      for (j = 0; j < len; j++) n = n substr(chars, 1 + int(rand() * 37), 1)
      printf "%-8s %-3s%11d  %02d-%02d-%02d  %02d:%02d%s  checked by sysop\r\n", n, exts[1 + int(rand() * 8)],
        int(rand() * 2000000), 1 + int(rand() * 12), 1 + int(rand() * 28), 88 + int(rand() * 8),
        1 + int(rand() * 12), int(rand() * 60), (rand() < 0.5 ? "a" : "p")
    }
  }' > "$3"
}

for k in 1 2 3 4; do
  make_catalogue 250000 "$k" "$work/TLIST$k.TXT"
  mkdir -p "$work/small"
  make_catalogue 10000 "$k" "$work/small/TLIST$k.TXT"
done
big=("$work"/TLIST?.TXT)
small=("$work"/small/TLIST?.TXT)
bytes=$(cat "${big[@]}" | wc -c)
cat "${big[@]}" "${small[@]}" > /dev/null  # all in the page cache before timing

# The median wall time of a command over $runs runs, in milliseconds.
median_ms() {
  local times=() i start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" > /dev/null || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v n="$runs" 'NR == int((n + 1) / 2) { printf "%.2f", $1 / 1000 }'
}

answer=$("$search" "$name" "${big[@]}" || true)
[[ $answer == "not found"* ]] || { echo "the search said: $answer" >&2; exit 1; }
t_search=$(median_ms "$search" "$name" "${big[@]}")
t_cat=$(median_ms cat "${big[@]}")
t_grep=$(median_ms env LC_ALL=C grep -F -i -- "$name" "${big[@]}")

echo "four catalogues of 250000 lines, $bytes bytes, a name in none of them; median of $runs runs"
printf '%-34s %9s %12s\n' "program" "ms" "x cat"
for row in "door's search:$t_search" "cat:$t_cat" "LC_ALL=C grep -F -i:$t_grep"; do
  label=${row%:*} ms=${row##*:}
  printf '%-34s %9s %12s\n' "$label" "$ms" "$(awk -v a="$ms" -v b="$t_cat" 'BEGIN { printf "%.2f", a / b }')"
done

rss() { /usr/bin/time -f '%M' "$@" 2>&1 > /dev/null | tail -1; }
echo
echo "largest resident size of the search (KB): $(rss "$search" "$name" "${small[@]}") for 4 x 10000 lines," \
     "$(rss "$search" "$name" "${big[@]}") for 4 x 250000 lines"
