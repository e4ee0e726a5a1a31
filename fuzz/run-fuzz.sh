#!/bin/sh
# Runs the fuzz targets of a TARDEX_FUZZ build, each for SECONDS, from its seed corpus in
# fuzz/corpus/<name>, and stops at the first finding.
#
#   sh fuzz/run-fuzz.sh BUILD [SECONDS] [NAME ...]
#
# Inputs that reach new code are kept in BUILD/fuzz/work/<name> for the next run; a finding is
# written to BUILD/fuzz/findings/. Once its fault is mended, copy the finding into the target's
# corpus folder: the replay tests then try it on every `make test`.
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
source=$(cd "$(dirname "$0")/.." && pwd)
names=${*:-$(cd "$source/fuzz/corpus" && ls)}
findings="$build/fuzz/findings"
mkdir -p "$findings"
for name in $names; do
  target="$build/fuzz/${name}_fuzz"
  [ -x "$target" ] || { echo "no fuzz target $target" >&2; exit 2; }
  work="$build/fuzz/work/$name"
  mkdir -p "$work"
  dict=""
  [ -f "$source/fuzz/dict/$name.dict" ] && dict="-dict=$source/fuzz/dict/$name.dict"
  echo "== $name for ${seconds}s"
  # The fuzzed programs write their scratch files on the RAM disk (/dev/shm, else /tmp); each
  # target runs in its own folder.
  if ! (cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
          -print_final_stats=1 -artifact_prefix="$findings/$name-" $dict \
          "$work" "$source/fuzz/corpus/$name" 2>"$build/fuzz/$name.log"); then
    tail -n 40 "$build/fuzz/$name.log"
    echo "FUZZ FINDING in $name: the input is in $findings (replay: $target FILE)" >&2
    exit 1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/fuzz/$name.log" || true
done
echo "no findings"
