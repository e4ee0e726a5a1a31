#!/usr/bin/python3
"""How long a caller waits for an answer: the same answer (a file name that no catalogue holds,
answered by the search and its notice) on a telnet socket beside a pseudo-terminal line, two
doors on two copies of the demo board, asked in turns. The telnet caller reads as a terminal
does: it answers the door's requests (the window size for NAWS) and waits for the text, so an
answer held back by the caller's delayed acknowledgement shows in the figure. Each round is from
the name's Enter to the notice's last prompt; the figures are medians.

    bench/answer_bench.py [BUILD_FOLDER] [ROUNDS]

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
from bench_board import ENVIRONMENT, TOP, demo_board, report_rounds  # noqa: E402
from lines import CallerLine  # noqa: E402
from telnet_caller import BINARY, DO, DONT, ECHO, IAC, NAWS, SB, SE, SGA, WILL, WONT, TelnetDecoder  # noqa: E402

BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else TOP / "build").resolve()
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 15
FILE_PROMPT = b"Enter The Filename or  Q to Quit"
PRESS_ANY_KEY = b"<<<Press any Key>>>"


class Terminal:
    """A caller's terminal on one door: what arrives is read as it comes, the sysop's console is
    kept drained, and each wait ends at a text after the last one waited for."""

    def __init__(self, board, args, env, pass_fds=()):
        self.console, console_slave = os.openpty()
        self.door = subprocess.Popen([str(BUILD / "tardex"), *args], cwd=board, env=env, stdin=console_slave,
                                     stdout=console_slave, stderr=subprocess.DEVNULL, pass_fds=pass_fds,
                                     start_new_session=True)
        os.close(console_slave)
        self.received = b""

    def wait_for(self, text, timeout=30):
        deadline = time.monotonic() + timeout
        while text not in self.received:
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"never saw {text!r}: {self.received[-200:]!r}")
            for ready in select.select([self.fileno(), self.console], [], [], left)[0]:
                if ready == self.console:
                    try:
                        os.read(self.console, 65536)
                    except OSError:
                        pass
                else:
                    self.take()
        self.received = self.received[self.received.index(text) + len(text):]

    def answer_seconds(self):
        """One round: a name no catalogue holds, timed to the notice's prompt; then back."""
        started = time.perf_counter()
        self.send(b"nosuch.zip\r")
        self.wait_for(PRESS_ANY_KEY)
        seconds = time.perf_counter() - started
        self.send(b" ")
        self.wait_for(FILE_PROMPT)
        return seconds

    def to_file_prompt(self):
        self.wait_for(PRESS_ANY_KEY)
        self.send(b" ")
        self.wait_for(b"PLEASE SELECT AN OPTION >> ")
        self.send(b"d\r")
        self.wait_for(FILE_PROMPT)

    def leave(self):
        self.send(b"q\r")
        self.wait_for(b"PLEASE SELECT AN OPTION >> ")
        self.send(b"x\r")
        self.door.wait(timeout=30)
        os.close(self.console)


class TelnetTerminal(Terminal):
    def __init__(self, board):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.sock = socket.create_connection(listener.getsockname())
        board_end, _ = listener.accept()
        listener.close()
        self.decoder = TelnetDecoder()
        super().__init__(board, ["--socket", str(board_end.fileno())], ENVIRONMENT, (board_end.fileno(),))
        board_end.close()

    def fileno(self):
        return self.sock.fileno()

    def take(self):
        self.received += self.decoder.feed(self.sock.recv(65536))
        for verb, option in self.decoder.commands:
            if verb == DO and option == NAWS:
                self.sock.sendall(bytes([IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]))
            elif verb == DO:
                self.sock.sendall(bytes([IAC, WILL if option in (BINARY, SGA) else WONT, option]))
            elif verb == WILL:
                self.sock.sendall(bytes([IAC, DO if option in (ECHO, SGA, BINARY) else DONT, option]))
        self.decoder.commands = []

    def send(self, data):
        self.sock.sendall(data)


class PtyTerminal(Terminal):
    def __init__(self, board):
        self.line = CallerLine()
        super().__init__(board, [], dict(ENVIRONMENT, TARDEX_COM1=self.line.device))

    def fileno(self):
        return self.line.master

    def take(self):
        self.line.take()
        self.received += self.line.received
        self.line.received = b""

    def send(self, data):
        self.line.send(data)


def main():
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        telnet = TelnetTerminal(demo_board(scratch / "telnet"))
        pty = PtyTerminal(demo_board(scratch / "pty"))
        for terminal in (telnet, pty):
            terminal.to_file_prompt()
            terminal.answer_seconds()  # a first round of each, not counted
        telnet_times, pty_times = [], []
        for _ in range(ROUNDS):
            telnet_times.append(telnet.answer_seconds())
            pty_times.append(pty.answer_seconds())
        telnet.leave()
        pty.leave()
    report_rounds("an answer on a telnet socket", "on a pty line", telnet_times, pty_times,
                  ours_label="the door, telnet socket")


if __name__ == "__main__":
    main()
