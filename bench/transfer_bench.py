#!/usr/bin/python3
"""What the door costs a transfer: a 20 MB file sent by Zmodem through the door (restore by the
demo TAPE, the demo ztapeup, sz on the caller's pseudo-terminal) beside sz run directly on a
pseudo-terminal set up the same way, with rz on the master side in both cases. Each way runs
three times; the figures are the medians of the time rz takes from its start to its end.

    bench/transfer_bench.py [BUILD_FOLDER]
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import tty

import pexpect

TOP = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else TOP / "build").resolve()
SIZE = 20 * 1024 * 1024
RUNS = 3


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


def receive(master, inbox):
    """rz on the master side; the seconds it took."""
    shutil.rmtree(inbox, ignore_errors=True)
    inbox.mkdir()
    started = time.monotonic()
    subprocess.run(["rz", "-q", "-y"], stdin=master, stdout=master, stderr=subprocess.DEVNULL, cwd=inbox,
                   check=True, timeout=300)
    return time.monotonic() - started


def direct(source, inbox):
    master, slave = os.openpty()
    tty.setraw(slave)  # as the door opens its line: raw, no echo
    sender = subprocess.Popen(["sz", "-q", "--", str(source)], stdin=slave, stdout=slave,
                              stderr=subprocess.DEVNULL)
    os.close(slave)
    seconds = receive(master, inbox)
    sender.wait(timeout=60)
    os.close(master)
    return seconds


def wait_for(master, console, text, received):
    deadline = time.monotonic() + 120
    while text not in received[0]:
        if time.monotonic() > deadline:
            raise RuntimeError(f"never saw {text!r}: {received[0][-200:]!r}")
        try:
            console.read_nonblocking(65536, timeout=0)
        except (pexpect.TIMEOUT, pexpect.EOF):
            pass
        try:
            received[0] += os.read(master, 65536)
        except BlockingIOError:
            time.sleep(0.02)
        except OSError:
            time.sleep(0.02)


def through_door(board, inbox):
    master, slave = os.openpty()
    device = os.ttyname(slave)
    os.close(slave)
    os.set_blocking(master, False)
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm", TARDEX_COM1=device)
    console = pexpect.spawn(str(BUILD / "tardex"), [], cwd=str(board), env=env, dimensions=(25, 80),
                            timeout=30)
    received = [b""]
    for cue, answer in ((b"<<<Press any Key>>>", b" "), (b"PLEASE SELECT AN OPTION >> ", b"d\r"),
                        (b"Enter The Filename or  Q to Quit", b"big.bin\r"),
                        (b"SELECT  PROTOCOL OR Q TO QUIT", b"z\r"), (b"READY TO SEND", b"")):
        wait_for(master, console, cue, received)
        received[0] = received[0][received[0].index(cue) + len(cue):]
        if answer:
            os.write(master, answer)
    wait_for(master, console, b"<<<Press any Key>>>", received)
    os.write(master, b" ")
    wait_for(master, console, b"activate your recieve Key Now!", received)
    os.set_blocking(master, True)
    seconds = receive(master, inbox)
    os.set_blocking(master, False)
    received[0] = b""
    wait_for(master, console, b"Do you wish to D/L another file? ", received)
    console.close(force=True)
    os.close(master)
    return seconds


def median(values):
    return sorted(values)[len(values) // 2]


def main():
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        board = make_board(scratch / "board")
        inbox = scratch / "inbox"
        source = board / "restored" / "games" / "BIG.BIN"
        door_times = []
        for _ in range(RUNS):
            door_times.append(through_door(board, inbox))
            assert (inbox / "BIG.BIN").read_bytes() == source.read_bytes(), "the door's transfer arrived damaged"
        direct_times = []
        for _ in range(RUNS):
            direct_times.append(direct(source, inbox))
            assert (inbox / "BIG.BIN").read_bytes() == source.read_bytes()
    mb = SIZE / 1e6
    d, t = median(direct_times), median(door_times)
    print(f"20 MiB by Zmodem over a pty, rz on the master side, median of {RUNS}:")
    print(f"  sz directly       {d:6.2f} s  {mb / d:7.1f} MB/s   (runs: {', '.join(f'{x:.2f}' for x in direct_times)})")
    print(f"  through the door  {t:6.2f} s  {mb / t:7.1f} MB/s   (runs: {', '.join(f'{x:.2f}' for x in door_times)})")
    print(f"  door / direct     {t / d:6.2f}")


if __name__ == "__main__":
    main()
