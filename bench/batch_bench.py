#!/usr/bin/python3
"""A batch of 20 small files sent through the door in one run of the demo ztapeup (the wildcard's
list, the numbers 1-20, the batch screen, Zmodem), beside one sz sending the same 20 files
straight onto a pseudo-terminal set up the same way. Both are timed from rz's start to rz's end,
when every file is whole at the receiver. The two ways take turns, round by round; the figures
are the medians.

    bench/batch_bench.py [BUILD_FOLDER]

Rows for the closing table go to $BENCH_TABLE when it is set.
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import time
import tty

import pexpect

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from bench_board import ENVIRONMENT, TOP, PtyCaller, catalogue_line, demo_board, report_rounds, reset_inbox, set_lines  # noqa: E402
from transfer_bench import finish, leave  # noqa: E402

BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else TOP / "build").resolve()
ROUNDS = int(os.environ.get("BATCH_ROUNDS", "5"))
FILES = [f"SMALL{n:02}.BIN" for n in range(1, 21)]
FILE_SIZE = 20000

PRESS_ANY_KEY = b"<<<Press any Key>>>"
RECEIVE_NOW = b"activate your recieve Key Now!"
ANOTHER_FILE = b"Do you wish to D/L another file? "


def board_with_small_files(folder):
    """The demo board with 20 files of FILE_SIZE bytes in catalogue 1 and on tape volume 1, and a
    caller whose allowances take them all."""
    demo_board(folder)
    (folder / "TLIST1.TXT").write_bytes(b"".join(catalogue_line(*name.split("."), FILE_SIZE) for name in FILES))
    (folder / "tape-contents.txt").write_text("".join(f"1\t{name}\t{FILE_SIZE}\n" for name in FILES))
    subprocess.run(["sh", str(folder / "make-tapes.sh"), str(folder)], check=True, stdout=subprocess.DEVNULL)
    set_lines(folder / "CALLINFO.BBS", {5: b"999", 13: b"0", 14: b"100", 16: b"100000", 31: b"38400"})
    (folder / "test.txt").write_text("rbbs/USERS\n2,0,0,100\n5,0,0,100\n10,0,0,100\n1000,0,0,999\n")
    return folder


def through_door(board, inbox):
    """Seconds from rz's start to its end, the batch sent by the door."""
    line = PtyCaller()
    env = dict(ENVIRONMENT, TARDEX_COM1=line.device)
    console = pexpect.spawn(str(BUILD / "tardex"), [], cwd=str(board), env=env, dimensions=(25, 80), timeout=60)
    for cue, answer in ((PRESS_ANY_KEY, b" "), (b"PLEASE SELECT AN OPTION >> ", b"d\r"),
                        (b"Enter The Filename or  Q to Quit", b"small*.bin\r"),
                        (b" Press any Key to Continue or Q to Quit ", b"1-20\r"),
                        (b"Your choice: ", b"y\r"), (b"SELECT  PROTOCOL OR Q TO QUIT", b"z\r"),
                        (PRESS_ANY_KEY, b" ")):
        line.wait_for(cue, console)
        os.write(line.master, answer)
    line.wait_for(RECEIVE_NOW, console)
    reset_inbox(inbox)
    os.set_blocking(line.master, True)
    started = time.monotonic()
    rz = subprocess.Popen(["rz", "-q", "-y"], stdin=line.master, stdout=line.master, stderr=subprocess.DEVNULL,
                          cwd=inbox)
    finish(rz)
    ended = time.monotonic()
    console.expect_exact(ANOTHER_FILE, timeout=120)
    os.set_blocking(line.master, False)
    leave(console, line)
    console.close()
    os.close(line.master)
    return ended - started


def sz_alone(sources, inbox):
    """Seconds from rz's start to its end, the 20 files sent by one sz straight on its pty."""
    reset_inbox(inbox)
    master, slave = os.openpty()
    tty.setraw(slave)  # as the door opens its line: raw, no echo
    sender = subprocess.Popen(["sz", "-q", "--", *map(str, sources)], stdin=slave, stdout=slave,
                              stderr=subprocess.DEVNULL)
    os.close(slave)
    started = time.monotonic()
    rz = subprocess.Popen(["rz", "-q", "-y"], stdin=master, stdout=master, stderr=subprocess.DEVNULL, cwd=inbox)
    finish(rz)
    ended = time.monotonic()
    sender.wait(timeout=120)
    os.close(master)
    return ended - started


def check(inbox, restored):
    for name in FILES:
        assert (inbox / name).read_bytes() == (restored / name).read_bytes(), f"{name} arrived damaged"


def main():
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        board = board_with_small_files(scratch / "board")
        inbox = scratch / "inbox"
        restored = board / "restored" / "games"
        rounds = []
        for _ in range(ROUNDS):
            door = through_door(board, inbox)
            check(inbox, restored)
            alone = sz_alone([restored / name for name in FILES], inbox)
            check(inbox, restored)
            rounds.append((door, alone))
    report_rounds("a batch of 20 files of 20000 bytes by Zmodem, rz on the caller's side",
                  "one sz sending the 20 files", [r[0] for r in rounds], [r[1] for r in rounds])


if __name__ == "__main__":
    main()
