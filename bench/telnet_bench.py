#!/usr/bin/python3
"""What the door costs a download on a telnet socket: 20 MB by Zmodem through the door (restore by
the demo TAPE, the demo ztapeup, sz on the door's relay, the door on a TCP socket it was handed
with --socket) beside sz writing straight to a raw TCP socket, in the same run. rz receives on the
other end of the socket in both: directly in the raw case, and behind a small telnet decoder
(IAC IAC to 0xFF one way, 0xFF doubled the other) for the door. The two ways take turns, so load
from elsewhere on the machine falls on both alike; the figures are medians.

    bench/telnet_bench.py [BUILD_FOLDER] [RUNS]

The row for the closing table goes to $BENCH_TABLE when it is set.
"""

import os
import pathlib
import select
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from bench_board import ENVIRONMENT, TOP, board_with_big_file, report_rounds, reset_inbox  # noqa: E402

BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else TOP / "build").resolve()
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 7
IAC = 255


def connected_pair():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    caller = socket.create_connection(listener.getsockname())
    board, _ = listener.accept()
    listener.close()
    return board, caller


def direct(source, inbox):
    """sz on one end of a TCP connection, rz on the other; seconds from rz's start to its end."""
    reset_inbox(inbox)
    board, caller = connected_pair()
    sender = subprocess.Popen(["sz", "-q", "--", str(source)], stdin=board, stdout=board,
                              stderr=subprocess.DEVNULL)
    board.close()
    started = time.monotonic()
    subprocess.run(["rz", "-q", "-y"], stdin=caller, stdout=caller, stderr=subprocess.DEVNULL, cwd=inbox,
                   check=True, timeout=300)
    seconds = time.monotonic() - started
    sender.wait(timeout=60)
    caller.close()
    return seconds


class Unescape:
    """The caller's half of telnet for a transfer: IAC IAC is 0xFF, commands are dropped. A
    terminal does this in C; here the common case (0xFF only ever doubled) stays in bytes
    methods, and only a piece that holds a command is walked byte by byte."""

    def __init__(self):
        self.held = b""

    def feed(self, data):
        data = self.held + data
        self.held = b""
        if IAC not in data:
            return data
        # An odd run of 0xFF at the end may be the first half of a pair, or of a command.
        tail = len(data) - len(data.rstrip(b"\xff"))
        if tail % 2:
            data, self.held = data[:-1], data[-1:]
        if IAC not in data.replace(b"\xff\xff", b""):
            return data.replace(b"\xff\xff", b"\xff")
        out = bytearray()
        i = 0
        while i < len(data):
            at = data.find(b"\xff", i)
            if at < 0:
                out += data[i:]
                break
            out += data[i:at]
            if at + 1 >= len(data):
                self.held = data[at:] + self.held
                break
            verb = data[at + 1]
            if verb == IAC:
                out.append(IAC)
                i = at + 2
            elif verb >= 251:
                if at + 2 >= len(data):
                    self.held = data[at:] + self.held
                    break
                i = at + 3
            else:
                i = at + 2
        return bytes(out)


def wait_for(sock, text, received, decoder, console):
    deadline = time.monotonic() + 120
    while text not in received[0]:
        if time.monotonic() > deadline:
            raise RuntimeError(f"never saw {text!r}: {received[0][-200:]!r}")
        readable, _, _ = select.select([sock, console], [], [], 0.2)
        if console in readable:
            try:
                os.read(console, 65536)
            except OSError:
                pass
        if sock in readable:
            received[0] += decoder.feed(sock.recv(65536))


def relay_to_rz(sock, inbox, decoder, console):
    """rz on one end of a socket pair, joined to the telnet socket through the decoder; seconds
    from rz's start to its end."""
    mine, rzs = socket.socketpair()
    started = time.monotonic()
    rz = subprocess.Popen(["rz", "-q", "-y"], stdin=rzs, stdout=rzs, stderr=subprocess.DEVNULL, cwd=inbox)
    rzs.close()
    to_rz = to_door = b""
    while rz.poll() is None:
        readers = ([] if to_rz else [sock]) + ([] if to_door else [mine]) + [console]
        writers = ([mine] if to_rz else []) + ([sock] if to_door else [])
        readable, writable, _ = select.select(readers, writers, [], 0.2)
        if sock in readable:
            data = sock.recv(262144)
            if not data:
                break
            to_rz = decoder.feed(data)
        if console in readable:
            try:
                os.read(console, 65536)
            except OSError:
                pass
        if mine in writable:
            to_rz = to_rz[mine.send(to_rz):]
        if mine in readable:
            to_door = mine.recv(262144).replace(b"\xff", b"\xff\xff")
        if sock in writable:
            to_door = to_door[sock.send(to_door):]
    rz.wait(timeout=60)
    seconds = time.monotonic() - started
    mine.close()
    return seconds


def through_door(board, inbox):
    reset_inbox(inbox)
    door_end, sock = connected_pair()
    console, console_slave = os.openpty()
    door = subprocess.Popen([str(BUILD / "tardex"), "--socket", str(door_end.fileno())], cwd=board, env=ENVIRONMENT,
                            stdin=console_slave, stdout=console_slave, stderr=subprocess.DEVNULL,
                            pass_fds=(door_end.fileno(),), start_new_session=True)
    door_end.close()
    os.close(console_slave)
    received = [b""]
    decoder = Unescape()
    for cue, answer in ((b"<<<Press any Key>>>", b" "), (b"PLEASE SELECT AN OPTION >> ", b"d\r"),
                        (b"Enter The Filename or  Q to Quit", b"big.bin\r"),
                        (b"SELECT  PROTOCOL OR Q TO QUIT", b"z\r"), (b"READY TO SEND", b""),
                        (b"<<<Press any Key>>>", b" ")):
        wait_for(sock, cue, received, decoder, console)
        received[0] = received[0][received[0].index(cue) + len(cue):]
        if answer:
            sock.sendall(answer)
    wait_for(sock, b"activate your recieve Key Now!", received, decoder, console)
    seconds = relay_to_rz(sock, inbox, decoder, console)
    sock.close()  # the caller hangs up; the door ends on its own
    door.wait(timeout=30)
    os.close(console)
    return seconds


def main():
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        board = board_with_big_file(scratch / "board")
        inbox = scratch / "inbox"
        source = board / "restored" / "games" / "BIG.BIN"
        through_door(board, inbox)  # restores the file once, so every timed run sends the same
        expected = source.read_bytes()
        door_times, direct_times = [], []
        for _ in range(RUNS):
            direct_times.append(direct(source, inbox))
            assert (inbox / "BIG.BIN").read_bytes() == expected, "the direct transfer arrived damaged"
            door_times.append(through_door(board, inbox))
            assert (inbox / "BIG.BIN").read_bytes() == expected, "the door's transfer arrived damaged"
    report_rounds("20 MiB Zmodem download on a telnet socket", "sz on a raw socket", door_times, direct_times,
                  ours_label="the door, telnet socket")

if __name__ == "__main__":
    main()
