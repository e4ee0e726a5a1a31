#!/bin/bash
# Finding a file without its exact name, beside cat (the floor: reading the files and nothing
# else): a wildcard that matches nothing over four catalogues of 1 M lines, one that begins with a
# wildcard and one that does not; a wildcard matching 10,000 entries, up to its first page, beside
# the miss; a word search that finds nothing over four area lists of 100 k entries, and one of two
# common words; and the peak memory of the 10,000 matches beside the same search on catalogues a
# hundred times smaller.
#   bench/find_vs_cat.sh [BUILD_FOLDER]      (default: $TARDEX_BUILD, else build)
# Rows for the closing table go to $BENCH_TABLE when it is set.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-${TARDEX_BUILD:-build}}" && pwd)
search="$build/bench/find_bench_search"
[ -x "$search" ] || { echo "no $search: build the benchmarks first" >&2; exit 2; }
rounds=${ROUNDS:-11}
paired() { /usr/bin/python3 "$here/paired.py" --rounds "$rounds" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 2,500 lines of each catalogue, 10,000 in all, have the extension HIT.
mkdir -p "$work/small"
for k in 1 2 3 4; do
  awk -v lines=1000000 -v seed="$k" -v hits_every=400 -f "$here/catalogue_lines.awk" > "$work/TLIST$k.TXT" &
  awk -v lines=10000 -v seed="$k" -v hits_every=4 -f "$here/catalogue_lines.awk" > "$work/small/TLIST$k.TXT" &
  awk -v entries=100000 -v seed="$k" -f "$here/area_list_entries.awk" > "$work/AREA$k.LST" &
done
wait
catalogues=("$work"/TLIST?.TXT)
small=("$work"/small/TLIST?.TXT)
lists=("$work"/AREA?.LST)
cat "${catalogues[@]}" "${small[@]}" "${lists[@]}" > /dev/null  # all in the page cache before timing

expect() {  # what the search must say, then the search's arguments
  local want=$1
  shift
  local said
  said=$("$search" "$@" | head -1 || true)
  [ "$said" = "$want" ] || { echo "find_bench_search $* said: $said" >&2; exit 1; }
}
expect "0 found, 0 listed" pattern '*.QQQ' "${catalogues[@]}"
expect "0 found, 0 listed" pattern 'NOSUCH*.ZIP' "${catalogues[@]}"
expect "10000 found, 500 listed" pattern '*.HIT' "${catalogues[@]}"
expect "10000 found, 500 listed" pattern '*.HIT' "${small[@]}"
expect "0 found, 0 listed" words '/zebra' "${lists[@]}"

megabytes=$(($(cat "${catalogues[@]}" | wc -c) / 1000000))
list_megabytes=$(($(cat "${lists[@]}" | wc -c) / 1000000))
paired --workload "a wildcard that matches nothing (*.QQQ), 4 catalogues of 1 M lines ($megabytes MB)" \
  --beside-label cat --ours "$search pattern *.QQQ ${catalogues[*]}" --beside "cat ${catalogues[*]}"
paired --workload "a wildcard that matches nothing (NOSUCH*.ZIP), the same catalogues" \
  --beside-label cat --ours "$search pattern NOSUCH*.ZIP ${catalogues[*]}" --beside "cat ${catalogues[*]}"
paired --workload "a wildcard matching 10,000 entries (*.HIT), to its first page" \
  --beside-label "the miss (*.QQQ)" --ours "$search pattern *.HIT ${catalogues[*]}" \
  --beside "$search pattern *.QQQ ${catalogues[*]}"
paired --workload "a word search that finds nothing (/zebra), 4 area lists of 100 k entries ($list_megabytes MB)" \
  --beside-label cat --ours "$search words /zebra ${lists[*]}" --beside "cat ${lists[*]}"
# The files found are then looked up in the catalogues, which are read too.
paired --workload "a word search of two common words (/star trek), the same lists and the catalogues" \
  --beside-label cat --ours "$search words '/star trek' ${lists[*]} -- ${catalogues[*]}" \
  --beside "cat ${lists[*]} ${catalogues[*]}"
paired --memory --workload "peak memory of 10,000 matches, 4 catalogues of 1 M lines" \
  --beside-label "4 catalogues of 10 k lines" --ours "$search pattern *.HIT ${catalogues[*]}" \
  --beside "$search pattern *.HIT ${small[*]}"
