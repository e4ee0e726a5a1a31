#!/usr/bin/python3
"""Whole-process figures for a door that waits: the CPU time it uses while it sits at the main
menu, beside a loop that polls without waiting for as long, in turns; and the time from start to
the main menu's prompt.

    bench/door_idle.py [BUILD_FOLDER]

The CPU row goes to $BENCH_TABLE when it is set.
"""

import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import pexpect

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from bench_board import ENVIRONMENT, TOP, demo_board  # noqa: E402
from paired import add_row  # noqa: E402

BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else TOP / "build").resolve()
IDLE_SECONDS = 3
ROUNDS = 3


def cpu_seconds(pid):
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def local_door(folder):
    """The door started by the sysop at the console, as LOCAL."""
    return pexpect.spawn(str(BUILD / "tardex"), ["LOCAL"], cwd=folder, dimensions=(25, 80), env=ENVIRONMENT,
                         timeout=15)


def start_to_menu(folder, runs=5):
    times = []
    for _ in range(runs):
        started = time.monotonic()
        door = local_door(folder)
        door.expect_exact(b"<<<Press any Key>>>")
        shown_title = time.monotonic()
        door.send(b" ")
        pressed = time.monotonic()
        door.expect_exact(b"PLEASE SELECT AN OPTION >> ")
        # After the key the title waits for one change of the clock's seconds (up to a second,
        # by design); the menu figure is the title's time plus the time from the key to the menu.
        times.append((shown_title - started, shown_title - started + time.monotonic() - pressed))
        door.send(b"x\r")
        door.expect(pexpect.EOF)
        door.close()
    return statistics.median(t for t, _ in times), statistics.median(m for _, m in times)


def idle_cpu(folder):
    door = local_door(folder)
    door.expect_exact(b"<<<Press any Key>>>")
    door.send(b" ")
    door.expect_exact(b"PLEASE SELECT AN OPTION >> ")
    before = cpu_seconds(door.pid)
    time.sleep(IDLE_SECONDS)
    used = cpu_seconds(door.pid) - before
    door.send(b"x\r")
    door.expect(pexpect.EOF)
    door.close()
    return used


def polling_loop_cpu():
    loop = ("import select,sys,time\nend=time.monotonic()+%d\n"
            "while time.monotonic()<end: select.select([sys.stdin],[],[],0)\n" % IDLE_SECONDS)
    child = subprocess.Popen([sys.executable, "-c", loop], stdin=subprocess.PIPE)
    _, _, usage = os.wait4(child.pid, 0)
    child.returncode = 0
    return usage.ru_utime + usage.ru_stime


def main():
    rounds = []
    with tempfile.TemporaryDirectory() as tmp:
        folder = str(demo_board(os.path.join(tmp, "board")))
        to_title, to_menu = start_to_menu(folder)
        for _ in range(ROUNDS):
            rounds.append((idle_cpu(folder), polling_loop_cpu()))
    door_cpu = statistics.median(d for d, _ in rounds)
    loop_cpu = statistics.median(p for _, p in rounds)
    ratio = statistics.median(d / p for d, p in rounds)
    print(f"start-up to the title's prompt (median of 5): {to_title * 1000:.1f} ms")
    print(f"start-up to the main menu's prompt, key pressed at once (median of 5): {to_menu * 1000:.1f} ms")
    print(f"CPU time of a door idle at the main menu for {IDLE_SECONDS} s (median of {ROUNDS}): {door_cpu:.3f} s")
    print(f"CPU time of a loop that polls without waiting, {IDLE_SECONDS} s (median of {ROUNDS}): {loop_cpu:.2f} s")
    add_row(os.environ.get("BENCH_TABLE"), f"CPU of a door waiting at the main menu for {IDLE_SECONDS} s",
            f"{door_cpu:.3f} s", f"a loop polling without waiting {loop_cpu:.2f} s", ratio)


if __name__ == "__main__":
    main()
