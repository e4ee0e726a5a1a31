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
import sys
import tempfile

import pexpect

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from bench_board import ENVIRONMENT, TOP, PtyCaller, demo_board  # noqa: E402
from paired import add_row  # noqa: E402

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


def main():
    with tempfile.TemporaryDirectory() as scratch:
        board = demo_board(pathlib.Path(scratch) / "board")
        (board / "AREA1.LST").write_bytes(area_list(14))  # pages of 6, 7 and 1 entries
        caller = PtyCaller()
        log = pathlib.Path(scratch) / "writes.log"
        env = dict(ENVIRONMENT, TARDEX_COM1=caller.device)
        console = pexpect.spawn("strace", ["-s", "65536", "-e", "trace=openat,write", "-e", "signal=none", "-o", str(log),
                                           str(BUILD / "tardex")], cwd=str(board), env=env,
                                dimensions=(25, 80), timeout=30)
        answers = [(b"<<<Press any Key>>>", b" "), (b"PLEASE SELECT AN OPTION >> ", b"1\r")]
        answers += [(PAGE_PROMPT, b"\r")] * (PAGES - 1)
        answers += [(END_PROMPT, b"\r"), (b"PLEASE SELECT AN OPTION >> ", b"x\r")]
        for cue, answer in answers:
            caller.wait_for(cue, console, timeout=30)
            caller.send(answer)
        console.expect(pexpect.EOF)
        console.close()
        os.close(caller.master)
        trace = log.read_text(errors="replace")
    # The line's descriptor is the one the door opened on the pty's name; the console's is the
    # door's own non-blocking file on its standard output, where it could open one.
    line_fd = re.search(r'openat\([^"]*"' + re.escape(caller.device) + r'"[^=]*= (\d+)', trace).group(1)
    screen = re.search(r'openat\([^"]*"/proc/self/fd/1"[^=]*= (\d+)', trace)
    console_fd = screen.group(1) if screen else "1"
    # The viewing runs from the list's title to the end prompt.
    start = trace.index("****** ")
    end = trace.index(END_PROMPT.decode(), start)
    window = trace[trace.rfind("\n", 0, start) + 1:trace.index("\n", end)]
    table = os.environ.get("BENCH_TABLE")
    for name, fd in (("caller's line", line_fd), ("sysop's console", console_fd)):
        sizes = [int(n) for n in re.findall(r"^write\(" + fd + r", .*\) = (\d+)$", window, re.M)]
        if not sizes:
            sys.exit(f"no writes to the {name} found in the trace")
        print(f"an area list of {PAGES} pages, the {name}: {len(sizes)} writes, "
              f"{sum(sizes) / len(sizes):.0f} bytes a write on average")
        add_row(table, f"writes for an area list of {PAGES} pages, the {name}", f"{len(sizes)} writes",
                f"screens shown {PAGES}", len(sizes) / PAGES)


if __name__ == "__main__":
    main()
