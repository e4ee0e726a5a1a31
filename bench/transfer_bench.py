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
import statistics
import subprocess
import sys
import tempfile
import time
import tty

import pexpect

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from paired import add_row, seconds_text  # noqa: E402

TOP = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else TOP / "build").resolve()
SIZE = 20 * 1024 * 1024
ROUNDS = int(os.environ.get("TRANSFER_ROUNDS", "5"))

RESTORING = b"PLEASE WAIT >>>>>"
READY = b"READY TO SEND"
PRESS_ANY_KEY = b"<<<Press any Key>>>"
RECEIVE_NOW = b"activate your recieve Key Now!"
ANOTHER_FILE = b"Do you wish to D/L another file? "


def catalogue_line(name, ext, size):
    return f"{name:<8}.{ext:<3}{size:>11}  12-01-92  10:00a\r\n".encode()


def set_lines(path, changes):
    lines = path.read_bytes().split(b"\r\n")
    for number, value in changes.items():
        lines[number - 1] = value
    path.write_bytes(b"\r\n".join(lines))


def make_board(folder):
    subprocess.run(["sh", str(TOP / "scripts" / "setup-board.sh"), str(folder)], check=True,
                   stdout=subprocess.DEVNULL)
    (folder / "TLIST1.TXT").write_bytes(catalogue_line("BIG", "BIN", SIZE))
    (folder / "tape-contents.txt").write_text(f"1\tBIG.BIN\t{SIZE}\n")
    subprocess.run(["sh", str(folder / "make-tapes.sh"), str(folder)], check=True, stdout=subprocess.DEVNULL)
    # Time and bytes enough for 20 MB, at a speed whose estimate fits the caller's minutes.
    set_lines(folder / "CALLINFO.BBS", {5: b"999", 16: b"100000", 31: b"38400"})
    return folder


class Line:
    """The caller's end of the line: a pty master the bench reads without blocking."""

    def __init__(self):
        self.master, slave = os.openpty()
        self.device = os.ttyname(slave)
        os.close(slave)
        os.set_blocking(self.master, False)
        self.received = b""

    def wait_for(self, text, console, timeout=120):
        """Reads until `text` arrives; returns the moment it was seen and drops what came before."""
        deadline = time.monotonic() + timeout
        while text not in self.received:
            if time.monotonic() > deadline:
                raise RuntimeError(f"never saw {text!r}: {self.received[-200:]!r}")
            try:
                console.read_nonblocking(65536, timeout=0)
            except (pexpect.TIMEOUT, pexpect.EOF):
                pass
            try:
                self.received += os.read(self.master, 65536)
                continue
            except (BlockingIOError, OSError):
                pass
            time.sleep(0.001)
        seen = time.monotonic()
        self.received = self.received[self.received.index(text) + len(text):]
        return seen


def through_door(board, inbox):
    """(restore seconds, send seconds) of one download through the door."""
    (board / "restored" / "games" / "BIG.BIN").unlink(missing_ok=True)
    line = Line()
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm", TARDEX_COM1=line.device)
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


def reset_inbox(inbox):
    inbox.mkdir(exist_ok=True)
    for old in inbox.iterdir():
        old.unlink()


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
        board = make_board(scratch / "board")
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
    table = os.environ.get("BENCH_TABLE")
    for name, beside, column in (("20 MiB Zmodem download, rz on the caller's side", "sz straight onto a pty", 0),
                                 ("the 20 MiB file's restore by the demo TAPE", "TAPE run by hand", 2)):
        ours = statistics.median(r[column] for r in rounds)
        alone = statistics.median(r[column + 1] for r in rounds)
        ratio = statistics.median(r[column] / r[column + 1] for r in rounds)
        print(f"{name}: medians of {ROUNDS} rounds in turn")
        print(f"  through the door  {seconds_text(ours):>10}   (rounds: "
              f"{', '.join(seconds_text(r[column]) for r in rounds)})")
        print(f"  {beside:<16}  {seconds_text(alone):>10}   (rounds: "
              f"{', '.join(seconds_text(r[column + 1]) for r in rounds)})")
        print(f"  ratio             {ratio:10.2f}")
        add_row(table, name, seconds_text(ours), f"{beside} {seconds_text(alone)}", ratio)


if __name__ == "__main__":
    main()
