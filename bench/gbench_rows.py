#!/usr/bin/python3
"""Rows for the closing table from a Google Benchmark JSON file whose repetitions were run
interleaved: for each pair of benchmark names, the medians of their real times and the median of
the ratios repetition by repetition.

    gbench_rows.py FILE.json WORKLOAD OURS_NAME BESIDE_LABEL BESIDE_NAME [...]

(each further group of four: workload, our benchmark, the label and benchmark beside it). Rows
go to $BENCH_TABLE when it is set.
"""

import json
import os
import statistics
import sys

from paired import add_row, seconds_text


def times(runs, name):
    """Real times in seconds by repetition, in the order they ran."""
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return [r["real_time"] * scale[r["time_unit"]] for r in runs
            if r["name"] == name and r.get("run_type") == "iteration"]


def main():
    runs = json.load(open(sys.argv[1]))["benchmarks"]
    table = os.environ.get("BENCH_TABLE")
    args = sys.argv[2:]
    for at in range(0, len(args), 4):
        workload, ours_name, beside_label, beside_name = args[at:at + 4]
        ours, beside = times(runs, ours_name), times(runs, beside_name)
        if not ours or len(ours) != len(beside):
            sys.exit(f"no pair of repetitions for {ours_name} and {beside_name}")
        ratio = statistics.median(a / b for a, b in zip(ours, beside))
        a, b = statistics.median(ours), statistics.median(beside)
        print(f"{workload}: {ours_name} {seconds_text(a)}, {beside_name} {seconds_text(b)}, ratio {ratio:.2f}")
        add_row(table, workload, seconds_text(a), f"{beside_label} {seconds_text(b)}", ratio)


if __name__ == "__main__":
    main()
