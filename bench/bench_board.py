"""What the benchmarks that call the door share: a scratch demo board, one with a large file on
tape, the caller's end of a pseudo-terminal line that waits for the door's texts without spinning,
and the printing of a pair of figures measured round by round."""

import os
import pathlib
import statistics
import subprocess
import sys
import time

from paired import add_row, seconds_text

TOP = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TOP / "tests" / "e2e"))
from lines import CallerLine, ConsoleOutput, wait_for_text  # noqa: E402
SIZE = 20 * 1024 * 1024
# The sysop's terminal as on most Linux consoles today.
ENVIRONMENT = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm")


def catalogue_line(name, ext, size):
    return f"{name:<8}.{ext:<3}{size:>11}  12-01-92  10:00a\r\n".encode()


def set_lines(path, changes):
    lines = path.read_bytes().split(b"\r\n")
    for number, value in changes.items():
        lines[number - 1] = value
    path.write_bytes(b"\r\n".join(lines))


def demo_board(folder):
    subprocess.run(["sh", str(TOP / "scripts" / "setup-board.sh"), str(folder)], check=True,
                   stdout=subprocess.DEVNULL)
    return folder


def board_with_big_file(folder):
    """The demo board with BIG.BIN (SIZE bytes) in catalogue 1 and on tape volume 1."""
    demo_board(folder)
    (folder / "TLIST1.TXT").write_bytes(catalogue_line("BIG", "BIN", SIZE))
    (folder / "tape-contents.txt").write_text(f"1\tBIG.BIN\t{SIZE}\n")
    subprocess.run(["sh", str(folder / "make-tapes.sh"), str(folder)], check=True, stdout=subprocess.DEVNULL)
    # Time and bytes enough for 20 MB, at a speed whose estimate fits the caller's minutes.
    set_lines(folder / "CALLINFO.BBS", {5: b"999", 16: b"100000", 31: b"38400"})
    return folder


def reset_inbox(inbox):
    inbox.mkdir(exist_ok=True)
    for old in inbox.iterdir():
        old.unlink()


class PtyCaller(CallerLine):
    """The caller's end of the line, the end-to-end tests' own, waited on while the sysop's console
    (a pexpect child) is kept drained."""

    def __init__(self):
        super().__init__()
        self.seen = 0

    def wait_for(self, text, console, timeout=120):
        """Reads until `text` arrives after the last text waited for; returns the moment it was seen."""
        self.seen = wait_for_text(text, self, [ConsoleOutput(console)], self.seen, timeout)
        return time.monotonic()


def report_rounds(workload, beside_label, ours, beside, ours_label="through the door"):
    """Prints the medians of two lists of seconds measured in turn, and the median of the
    round-by-round ratios; adds the row to $BENCH_TABLE."""
    a, b = statistics.median(ours), statistics.median(beside)
    ratio = statistics.median(x / y for x, y in zip(ours, beside))
    print(f"{workload}: medians of {len(ours)} rounds in turn")
    for label, value, values in ((ours_label, a, ours), (beside_label, b, beside)):
        print(f"  {label:<28} {seconds_text(value):>10}   (rounds: {', '.join(seconds_text(v) for v in values)})")
    print(f"  ratio                        {ratio:10.2f}")
    add_row(os.environ.get("BENCH_TABLE"), workload, seconds_text(a), f"{beside_label} {seconds_text(b)}", ratio)
