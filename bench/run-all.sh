#!/bin/bash
# Runs every benchmark against the build folder given (default: build) and ends with one table:
# each workload, the figure of the door (or the converter), the figure of what it stands beside,
# and their ratio. Every pair is measured side by side in this run, in turns, and the medians are
# shown; nothing is compared with a stored number. A benchmark that fails is reported and the
# others still run; the exit status is then 1.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd) || { echo "no build folder ${1:-$here/../build}: make build first" >&2; exit 2; }
export BENCH_TABLE
BENCH_TABLE=$(mktemp)
trap 'rm -f "$BENCH_TABLE" "$gbench_json"' EXIT
gbench_json=$(mktemp)
failed=()

run() {  # name command...: runs the command under that name; a failure is listed by the name
  local name=$1
  shift
  echo
  echo "== $name"
  "$@" && return 0
  failed+=("$name")
  return 1
}

run "the door at rest" /usr/bin/python3 "$here/door_idle.py" "$build"
run "the door's writes" /usr/bin/python3 "$here/door_writes.py" "$build"
for script in "$here"/*.sh; do
  [ "$(basename "$script")" = run-all.sh ] && continue
  run "$(basename "$script")" bash "$script" "$build"
done
if [ -x "$build/bench/catalogue_bench" ]; then
  # Repetitions run interleaved, so the search and the plain read beside it take turns.
  run "catalogue_bench" "$build/bench/catalogue_bench" --benchmark_repetitions=9 \
    --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_out="$gbench_json" --benchmark_out_format=json &&
    run "catalogue_bench's rows" /usr/bin/python3 "$here/gbench_rows.py" "$gbench_json" \
      "a catalogue miss inside one process, 250 k lines" "BM_SearchCatalogueMiss/250000/1" \
      "read() of the same file" "BM_ReadCatalogue/250000"
else
  echo "no $build/bench/catalogue_bench: Google Benchmark (libbenchmark-dev) was not found when building"
  failed+=(catalogue_bench)
fi

echo
echo "| workload | ours | beside it | ratio |"
echo "|---|---|---|---|"
while IFS=$'\t' read -r workload ours beside ratio; do
  echo "| $workload | $ours | $beside | $ratio |"
done < "$BENCH_TABLE"
if [ ${#failed[@]} -gt 0 ]; then
  echo
  echo "failed: ${failed[*]}"
  exit 1
fi
