#!/usr/bin/python3
"""What the door costs a download: a 20 MiB file restored by the demo TAPE and sent by Zmodem
through the door (the demo ztapeup, sz on the caller's pseudo-terminal, rz on its other end),
beside the same restore run on its own and sz run straight onto a pseudo-terminal set up the
same way. The two ways take turns, round by round; the figures are the medians.

- The send through the door runs from rz's start to the moment the door asks "Do you wish to
  D/L another file?" (read on the sysop's console, since rz may still be reading the line then):
  the caller can go on from there. Beside it, from rz's start to the moment sz, alone on its line,
  has ended.
- The restore through the door runs from the restoring screen to the ready-to-send screen; beside
  it, the same TAPE command line run by hand.

    bench/transfer_bench.py [BUILD_FOLDER]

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
from bench_board import ENVIRONMENT, TOP, PtyCaller, board_with_big_file, report_rounds, reset_inbox  # noqa: E402

BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else TOP / "build").resolve()
ROUNDS = int(os.environ.get("TRANSFER_ROUNDS", "5"))

RESTORING = b"PLEASE WAIT >>>>>"
READY = b"READY TO SEND"
PRESS_ANY_KEY = b"<<<Press any Key>>>"
RECEIVE_NOW = b"activate your recieve Key Now!"
ANOTHER_FILE = b"Do you wish to D/L another file? "


def through_door(board, inbox):
    """(restore seconds, send seconds) of one download through the door."""
    (board / "restored" / "games" / "BIG.BIN").unlink(missing_ok=True)
    line = PtyCaller()
    env = dict(ENVIRONMENT, TARDEX_COM1=line.device)
    console = pexpect.spawn(str(BUILD / "tardex"), [], cwd=str(board), env=env, dimensions=(25, 80),
                            timeout=60)
    for cue, answer in ((PRESS_ANY_KEY, b" "), (b"PLEASE SELECT AN OPTION >> ", b"d\r"),
                        (b"Enter The Filename or  Q to Quit", b"big.bin\r"),
                        (b"SELECT  PROTOCOL OR Q TO QUIT", b"z\r")):
        line.wait_for(cue, console)
        os.write(line.master, answer)
    restore_started = line.wait_for(RESTORING, console)
    restore_ended = line.wait_for(READY, console)
    line.wait_for(PRESS_ANY_KEY, console)
    os.write(line.master, b" ")
    line.wait_for(RECEIVE_NOW, console)
    reset_inbox(inbox)
    os.set_blocking(line.master, True)
    send_started = time.monotonic()
    rz = subprocess.Popen(["rz", "-q", "-y"], stdin=line.master, stdout=line.master, stderr=subprocess.DEVNULL,
                          cwd=inbox)
    console.expect_exact(ANOTHER_FILE, timeout=120)
    send_ended = time.monotonic()
    finish(rz)
    os.set_blocking(line.master, False)
    leave(console, line)
    console.close()
    os.close(line.master)
    return restore_ended - restore_started, send_ended - send_started


def leave(console, line):
    """Answers X until the door has gone: what the receiver sends late can spoil an answer."""
    for _ in range(30):
        os.write(line.master, b"x\r")
        try:
            console.expect(pexpect.EOF, timeout=1)
            return
        except pexpect.TIMEOUT:
            pass
    raise RuntimeError("the door did not leave on X")


def finish(rz):
    """rz ends when it has the sender's last "OO"; one that missed it would wait for more."""
    try:
        rz.wait(timeout=40)
    except subprocess.TimeoutExpired:
        rz.kill()
        rz.wait()


def sz_alone(source, inbox):
    """Seconds from rz's start until sz, straight on its pty, has ended."""
    reset_inbox(inbox)
    master, slave = os.openpty()
    tty.setraw(slave)  # as the door opens its line: raw, no echo
    sender = subprocess.Popen(["sz", "-q", "--", str(source)], stdin=slave, stdout=slave,
                              stderr=subprocess.DEVNULL)
    os.close(slave)
    started = time.monotonic()
    rz = subprocess.Popen(["rz", "-q", "-y"], stdin=master, stdout=master, stderr=subprocess.DEVNULL, cwd=inbox)
    sender.wait(timeout=120)
    ended = time.monotonic()
    finish(rz)
    os.close(master)
    return ended - started


def tape_alone(board, scratch):
    """Seconds of the door's TAPE command line run by hand, into a fresh place."""
    target = scratch / "restored-by-hand" / "BIG.BIN"
    target.unlink(missing_ok=True)
    tape = board / "tape"
    with open(tape / "NO.TXT", "rb") as answers:
        started = time.monotonic()
        subprocess.run([str(tape / "TAPE"), "RESTORE", str(target), "/V=1"], cwd=tape, stdin=answers,
                       stdout=subprocess.DEVNULL, check=True)
        return time.monotonic() - started


def main():
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        board = board_with_big_file(scratch / "board")
        inbox = scratch / "inbox"
        restored = board / "restored" / "games" / "BIG.BIN"
        rounds = []
        for _ in range(ROUNDS):
            door_restore, door_send = through_door(board, inbox)
            original = restored.read_bytes()
            assert (inbox / "BIG.BIN").read_bytes() == original, "the door's transfer arrived damaged"
            alone_send = sz_alone(restored, inbox)
            assert (inbox / "BIG.BIN").read_bytes() == original
            alone_restore = tape_alone(board, scratch)
            rounds.append((door_send, alone_send, door_restore, alone_restore))
    for name, beside, column in (("20 MiB Zmodem download, rz on the caller's side", "sz straight onto a pty", 0),
                                 ("the 20 MiB file's restore by the demo TAPE", "TAPE run by hand", 2)):
        report_rounds(name, beside, [r[column] for r in rounds], [r[column + 1] for r in rounds])

if __name__ == "__main__":
    main()
