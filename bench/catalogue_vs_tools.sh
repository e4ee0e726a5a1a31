#!/bin/bash
# The door's catalogue search beside cat (the floor: reading the file and nothing else) and
# ripgrep on one catalogue of 4 M lines, for a name that is in none of it; the caller pressing
# Enter with no name beside a real name over four catalogues of 1 M lines; and the search's
# memory on catalogues of 10 k and of 1 M lines.
#   bench/catalogue_vs_tools.sh [BUILD_FOLDER]      (default: $TARDEX_BUILD, else build)
# Rows for the closing table go to $BENCH_TABLE when it is set.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-${TARDEX_BUILD:-build}}" && pwd)
search="$build/bench/catalogue_bench_search"
[ -x "$search" ] || { echo "no $search: build the benchmarks first" >&2; exit 2; }
rounds=${ROUNDS:-11}
name=NOSUCHFL.ZIP
paired() { /usr/bin/python3 "$here/paired.py" --rounds "$rounds" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_catalogue() {  # lines seed file
  awk -v lines="$1" -v seed="$2" -f "$here/catalogue_lines.awk" > "$3"
}

mkdir -p "$work/small"
for k in 1 2 3 4; do
  make_catalogue 1000000 "$k" "$work/TLIST$k.TXT" &
  make_catalogue 10000 "$k" "$work/small/TLIST$k.TXT" &
done
wait
four=("$work"/TLIST?.TXT)
small=("$work"/small/TLIST?.TXT)
one="$work/ONE.TXT"
cat "${four[@]}" > "$one"
megabytes=$(($(wc -c < "$one") / 1000000))
cat "$one" "${four[@]}" "${small[@]}" > /dev/null  # all in the page cache before timing

answer=$("$search" "$name" "$one" || true)
[[ $answer == "not found"* ]] || { echo "the search said: $answer" >&2; exit 1; }
answer=$("$search" "" "${four[@]}" || true)
[[ $answer == "not found"* ]] || { echo "the search for no name said: $answer" >&2; exit 1; }

miss="a catalogue miss, one catalogue of 4 M lines ($megabytes MB)"
paired --workload "$miss" --beside-label cat --ours "$search $name $one" --beside "cat $one"
if command -v rg > /dev/null; then
  paired --workload "$miss" --beside-label "rg -j1 -F -i" --ours "$search $name $one" \
    --beside "rg -j1 -F -i -- $name $one"
else
  echo "ripgrep is not installed (apt-get install ripgrep): no row beside it"
fi
paired --workload "Enter with no name, 4 catalogues of 1 M lines" --beside-label "the same search for $name" \
  --ours "$search '' ${four[*]}" --beside "$search $name ${four[*]}"
paired --memory --workload "peak memory of a miss, 4 catalogues of 1 M lines" \
  --beside-label "4 catalogues of 10 k lines" --ours "$search $name ${four[*]}" --beside "$search $name ${small[*]}"
