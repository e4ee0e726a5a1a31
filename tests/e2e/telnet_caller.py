"""A caller on a real telnet client: Python's telnetlib (Debian 12's Python 3.11) connected over
loopback to the door, which gets the accepted socket as a board would hand it over.

telnetlib's cooked data drops every NUL and XON byte, which is fine for menus but not for a
Zmodem transfer. So the transfer reads and writes the socket itself, as a BBS terminal does:
IAC IAC is one 0xFF, IAC WILL/WONT/DO/DONT x is three bytes, IAC SB ... IAC SE is skipped, and
every 0xFF rz sends is doubled.
"""

import os
import select
import socket
import time
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import telnetlib

from lines import InTurn, run_rz
from termscreen import render

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, NAWS = 0, 1, 3, 31


def loopback_pair():
    """A listening socket on port 0, and the port."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    return listener, listener.getsockname()[1]


class TelnetDecoder:
    """The caller's side of the codec, written for the tests from the protocol's rules."""

    def __init__(self):
        self.state = "data"
        self.commands = []

    def feed(self, data):
        out = bytearray()
        for b in data:
            if self.state == "data":
                if b == IAC:
                    self.state = "iac"
                else:
                    out.append(b)
            elif self.state == "iac":
                if b == IAC:
                    out.append(IAC)
                    self.state = "data"
                elif b in (WILL, WONT, DO, DONT):
                    self.verb = b
                    self.state = "option"
                elif b == SB:
                    self.state = "sb"
                else:
                    self.commands.append((b, None))
                    self.state = "data"
            elif self.state == "option":
                self.commands.append((self.verb, b))
                self.state = "data"
            elif self.state == "sb":
                if b == IAC:
                    self.state = "sb-iac"
            elif self.state == "sb-iac":
                self.state = "data" if b == SE else "sb"
        return bytes(out)


class TelnetCaller(InTurn):
    """telnetlib agreeing to what a BBS terminal agrees to: the door echoes, no go-ahead, 8 bits
    both ways, and the window size told (80 by 25)."""

    def __init__(self, agree=True):
        listener, port = loopback_pair()
        self.negotiated = []
        self.agree = agree
        self.telnet = telnetlib.Telnet()
        if agree:
            self.telnet.set_option_negotiation_callback(self._negotiate)
        self.telnet.open("127.0.0.1", port)
        self.board_end, _ = listener.accept()
        listener.close()
        self.received = b""  # the door's data as the caller saw it
        self.line = self  # what the caller waits on is the connection itself
        self.seen = 0

    def _negotiate(self, sock, command, option):
        command = command[0]
        if command == SE or command == SB:
            return
        self.negotiated.append((command, option[0] if option else None))
        opt = option
        if command == DO:
            if opt[0] in (BINARY, SGA):
                sock.sendall(bytes([IAC, WILL]) + opt)
            elif opt[0] == NAWS:
                sock.sendall(bytes([IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]))
            else:
                sock.sendall(bytes([IAC, WONT]) + opt)
        elif command == WILL:
            sock.sendall(bytes([IAC, DO if opt[0] in (ECHO, SGA, BINARY) else DONT]) + opt)

    def door_descriptor(self):
        """The descriptor to hand the door; inheritable, so the child keeps it."""
        fd = self.board_end.fileno()
        os.set_inheritable(fd, True)
        return fd

    def handed_over(self):
        """The door has its copy; the board's copy goes."""
        self.board_end.close()

    def fileno(self):
        return self.telnet.fileno()

    def take(self):
        try:
            self.received += self.telnet.read_very_eager()
        except EOFError:
            return False
        return True

    def send(self, data):
        self.telnet.write(data)  # telnetlib doubles 0xFF

    def screen(self):
        return render(self.received)

    def close(self):
        self.telnet.close()

    def closed_by_door(self, timeout=10):
        """True once the door has closed its end (an end of file on the caller's side)."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            if select.select([self], [], [], left)[0] and not self.take():
                return True

    def receive_with_rz(self, inbox, timeout=60, beside=(), hang_up_after=None):
        """The caller's terminal receives with the real rz (lines.run_rz) on the socket itself:
        telnet commands are taken out on the way down, and every 0xFF rz sends is doubled on the
        way up. Returns rz's exit status, or None when the caller hung up after `hang_up_after`
        bytes had come down."""
        sock = self.telnet.get_socket()
        decoder = TelnetDecoder()
        # What telnetlib has already taken off the socket belongs to the transfer.
        pending = self.telnet.cookedq + decoder.feed(self.telnet.rawq[self.telnet.irawq:])
        self.telnet.cookedq, self.telnet.rawq, self.telnet.irawq = b"", b"", 0

        def read():
            data = sock.recv(65536)
            return decoder.feed(data) if data else None

        def write(data):
            sock.sendall(data.replace(b"\xff", b"\xff\xff"))

        received = run_rz(inbox, self, read, write, pending, beside, timeout, hang_up_after)
        return None if received is None else received[0]
