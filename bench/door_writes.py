#!/usr/bin/python3
"""How the door's output reaches its devices: the writes the door makes, counted by strace, while
a caller browses an area list of three pages on a pseudo-terminal line, on the caller's line and
on the sysop's console, beside the number of screens the caller was shown. A screen gathered into
one write (and the page prompt, which comes two seconds after the page, into the next) is the
aim; a write per line of text or per colour change is what gathering does away with.

    bench/door_writes.py [BUILD_FOLDER]

Rows for the closing table go to $BENCH_TABLE when it is set.
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time

import pexpect

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from paired import add_row  # noqa: E402

TOP = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else TOP / "build").resolve()
PAGE_PROMPT = b" Press any Key to Continue or Q to Quit "
END_PROMPT = b"PRESS ANY KEY TO CONTINUE"
PAGES = 3


def area_list(entries):
    lines = []
    for i in range(1, entries + 1):
        name = f"FILE{i:04}.ZIP"
        lines += [f"{name:<14}####    12345 03-14-94| Entry {i}", " " * 36 + f"| more about {name}", "-"]
    return "".join(line + "\r\n" for line in lines).encode()


def wait_for(master, console, text, received, timeout=30):
    deadline = time.monotonic() + timeout
    while text not in received[0]:
        if time.monotonic() > deadline:
            raise RuntimeError(f"never saw {text!r}: {received[0][-200:]!r}")
        try:
            console.read_nonblocking(65536, timeout=0)
        except (pexpect.TIMEOUT, pexpect.EOF):
            pass
        try:
            received[0] += os.read(master, 65536)
        except (BlockingIOError, OSError):
            time.sleep(0.005)
    received[0] = received[0][received[0].index(text) + len(text):]


def main():
    with tempfile.TemporaryDirectory() as scratch:
        board = pathlib.Path(scratch) / "board"
        subprocess.run(["sh", str(TOP / "scripts" / "setup-board.sh"), str(board)], check=True,
                       stdout=subprocess.DEVNULL)
        (board / "AREA1.LST").write_bytes(area_list(14))  # pages of 6, 7 and 1 entries
        master, slave = os.openpty()
        device = os.ttyname(slave)
        os.close(slave)
        os.set_blocking(master, False)
        log = pathlib.Path(scratch) / "writes.log"
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm", TARDEX_COM1=device)
        console = pexpect.spawn("strace", ["-s", "65536", "-e", "trace=openat,write", "-e", "signal=none", "-o", str(log),
                                           str(BUILD / "tardex")], cwd=str(board), env=env,
                                dimensions=(25, 80), timeout=30)
        received = [b""]
        wait_for(master, console, b"<<<Press any Key>>>", received)
        os.write(master, b" ")
        wait_for(master, console, b"PLEASE SELECT AN OPTION >> ", received)
        os.write(master, b"1\r")
        for _ in range(PAGES - 1):
            wait_for(master, console, PAGE_PROMPT, received)
            os.write(master, b"\r")
        wait_for(master, console, END_PROMPT, received)
        os.write(master, b"\r")
        wait_for(master, console, b"PLEASE SELECT AN OPTION >> ", received)
        os.write(master, b"x\r")
        console.expect(pexpect.EOF)
        console.close()
        os.close(master)
        trace = log.read_text(errors="replace")
    # The line's descriptor is the one the door opened on the pty's name.
    line_fd = re.search(r'openat\([^"]*"' + re.escape(device) + r'"[^=]*= (\d+)', trace).group(1)
    # The viewing runs from the list's title to the end prompt.
    start = trace.index("****** ")
    end = trace.index(END_PROMPT.decode(), start)
    window = trace[trace.rfind("\n", 0, start) + 1:trace.index("\n", end)]
    table = os.environ.get("BENCH_TABLE")
    for name, fd in (("caller's line", line_fd), ("sysop's console", "1")):
        sizes = [int(n) for n in re.findall(r"^write\(" + fd + r", .*\) = (\d+)$", window, re.M)]
        if not sizes:
            sys.exit(f"no writes to the {name} found in the trace")
        print(f"an area list of {PAGES} pages, the {name}: {len(sizes)} writes, "
              f"{sum(sizes) / len(sizes):.0f} bytes a write on average")
        add_row(table, f"writes for an area list of {PAGES} pages, the {name}", f"{len(sizes)} writes",
                f"screens shown {PAGES}", len(sizes) / PAGES)


if __name__ == "__main__":
    main()
