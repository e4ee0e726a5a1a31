#!/usr/bin/python3
"""Two commands timed side by side: A, B, A, B, ... for several rounds, each run a whole process
with its output thrown away, after one warm-up run of each. The figures are the medians of each
side and the median of the round-by-round ratios A/B, so that a machine whose speed drifts during
the run still gives a fair ratio. With --memory the figure is each run's peak resident size, as
/usr/bin/time reports it (its own floor is about 1 MB).

As a command, for the bench scripts:

    paired.py --workload TEXT --beside-label TEXT [--rounds N] [--memory] [--cwd DIR] \
              [--beside-cwd DIR] [--table FILE] --ours 'COMMAND A' --beside 'COMMAND B'

prints the figures and, with --table, appends the row (workload, ours, beside, ratio) to FILE as
tab-separated text for run-all.sh's closing table. Commands are split as a shell splits words and
run without a shell.
"""

import argparse
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(argv, cwd=None, memory=False):
    """Wall seconds, and the peak resident size in KB when asked, of one run."""
    with tempfile.NamedTemporaryFile("r") as report:
        if memory:
            argv = ["/usr/bin/time", "-f", "%M", "-o", report.name, *argv]
        started = time.perf_counter()
        subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        seconds = time.perf_counter() - started
        peak = int(report.read().split()[-1]) if memory else None
    return seconds, peak


def pair(ours, beside, rounds=11, cwd=None, memory=False, beside_cwd=None):
    """(median of ours, median of beside, median of the ratios), in seconds or in KB."""
    beside_cwd = beside_cwd or cwd
    run_once(ours, cwd, memory)
    run_once(beside, beside_cwd, memory)
    a_values, b_values, ratios = [], [], []
    for _ in range(rounds):
        a_seconds, a_peak = run_once(ours, cwd, memory)
        b_seconds, b_peak = run_once(beside, beside_cwd, memory)
        a, b = (a_peak, b_peak) if memory else (a_seconds, b_seconds)
        a_values.append(a)
        b_values.append(b)
        ratios.append(a / b)
    return statistics.median(a_values), statistics.median(b_values), statistics.median(ratios)


def seconds_text(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 1 else f"{seconds:.2f} s"


def memory_text(kb):
    return f"{kb / 1024:.1f} MB"


def add_row(table, workload, ours, beside, ratio):
    """One row of the closing table; `ours` and `beside` are already written out."""
    if table:
        with open(table, "a") as f:
            f.write(f"{workload}\t{ours}\t{beside}\t{ratio:.2f} ×\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--workload", required=True)
    parser.add_argument("--beside-label", required=True)
    parser.add_argument("--ours", required=True)
    parser.add_argument("--beside", required=True)
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--memory", action="store_true")
    parser.add_argument("--cwd")
    parser.add_argument("--beside-cwd")
    parser.add_argument("--table", default=os.environ.get("BENCH_TABLE"))
    args = parser.parse_args()
    a, b, ratio = pair(shlex.split(args.ours), shlex.split(args.beside), args.rounds, args.cwd, args.memory,
                     args.beside_cwd)
    text = memory_text if args.memory else seconds_text
    what = "peak memory" if args.memory else "wall time"
    print(f"{args.workload}: {what}, medians of {args.rounds} rounds in turn")
    print(f"  ours    {text(a):>10}   {args.ours}")
    print(f"  beside  {text(b):>10}   {args.beside}")
    print(f"  ratio   {ratio:10.2f}")
    add_row(args.table, args.workload, text(a), f"{args.beside_label} {text(b)}", ratio)
    sys.stdout.flush()


if __name__ == "__main__":
    main()
