"""Stand-in hosts: the tests' own boards that run the door the way a current Linux board does
(see the board's documentation of its door modes), so that what such a board does to its door
is tried with the real door, the demo's batch files and the real rz.

- The board writes a folder per node with a lower-case door32.sys in code page 437 and CR LF,
  whose comm type is 2 and handle -1 in every door mode.
- Socket mode: the board listens on a temporary TCP port of its own, names it on the door's
  command line and waits for the door to connect; it speaks telnet to its caller itself, so the
  door is run with --raw. When the door closes the connection the caller is back with the board.
- Standard I/O mode: the board runs the door on a pseudo-terminal it made.
- In both modes what the door writes goes through the same writer, which turns every LF into
  CR LF before the caller gets it.
"""

import os
import pathlib
import select
import socket
import subprocess
import threading
import time
import tty

import pexpect

from conftest import ENVIRONMENT, program
from lines import ConsoleOutput, InTurn, exit_status_of, run_rz


def write_node_door32(board, node=1, user=2, level=30):
    """The node's door32.sys as the board writes it; returns its folder."""
    folder = pathlib.Path(board) / f"node{node}"
    folder.mkdir(exist_ok=True)
    lines = ["2", "-1", "115200", "Stand-in BBS 0.9", str(user), "Jane Caller", "jane", str(level), "546", "1",
             str(node)]
    (folder / "door32.sys").write_bytes("".join(line + "\r\n" for line in lines).encode("cp437"))
    return folder


def with_line_ends_rewritten(data):
    """What the board's writer makes of the door's output: every LF becomes CR LF."""
    return data.replace(b"\n", b"\r\n")


class SocketLine:
    """One end of a connection as a line of lines.py: what came is kept in `received`."""

    def __init__(self, sock):
        self.sock = sock
        self.received = b""

    def fileno(self):
        return self.sock.fileno()

    def take(self):
        data = self.recv()
        if data is None:
            return False
        self.received += data
        return True

    def recv(self):
        """What has come, or None once the other end has closed."""
        try:
            data = self.sock.recv(65536)
        except ConnectionResetError:
            return None
        return data or None

    def send(self, data):
        self.sock.sendall(data)

    def closed_by_other_end(self, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if select.select([self.sock], [], [], deadline - time.monotonic())[0] and not self.take():
                return True
        return False

    def close(self):
        self.sock.close()


class RewritingSocketLine(SocketLine):
    """The caller's end of the board in socket mode: what the door sent, its line ends rewritten
    on the way."""

    def recv(self):
        data = super().recv()
        return None if data is None else with_line_ends_rewritten(data)


class HostedDoor(InTurn):
    """The door as the stand-in host runs it, the sysop's console (its standard output, when the
    host gives it one) read beside the caller's line."""

    def receive(self, inbox, timeout=60):
        """The caller's terminal receives the download with the real rz; rz's exit status."""
        inbox.mkdir(exist_ok=True)
        status, errors = run_rz(inbox, self.line, self.line.recv, self.line.send, beside=self.beside,
                                timeout=timeout)
        assert status == 0, errors
        return status


class ConnectBackHost(HostedDoor):
    """Socket mode: the host listens on loopback (IPv4 or IPv6), starts the door with
    `--connect ADDRESS:PORT --raw` and the sysop's `door_args`, in `environment`, and takes the
    connection it makes as its caller's line, rewriting the door's line ends on the way."""

    def __init__(self, board, address="127.0.0.1", listening=True, door_args=(), environment=ENVIRONMENT):
        family = socket.AF_INET6 if ":" in address else socket.AF_INET
        self.listener = socket.socket(family, socket.SOCK_STREAM)
        self.listener.bind((address, 0))
        port = self.listener.getsockname()[1]
        if listening:
            self.listener.listen(1)
        else:
            self.listener.close()  # the board has given up on the call: nobody listens there now
        named = f"[{address}]:{port}" if family == socket.AF_INET6 else f"{address}:{port}"
        folder = write_node_door32(board)
        args = ["-D", str(folder / "door32.sys"), "--connect", named, "--raw", "-N", "1", *door_args]
        self.console = pexpect.spawn(program("tardex"), args, cwd=str(board), env=environment, dimensions=(25, 80),
                                     encoding=None, timeout=15)
        self.beside = [ConsoleOutput(self.console)]
        self.line = None
        self.seen = 0

    def answer_call(self, timeout=15):
        """Waits for the door to connect, keeping its console read meanwhile."""
        deadline = time.monotonic() + timeout
        while not select.select([self.listener], [], [], 0.1)[0]:
            assert time.monotonic() < deadline, "the door never connected"
            self.beside[0].take()
        sock, _ = self.listener.accept()
        self.line = RewritingSocketLine(sock)
        return self

    def exit_status(self, timeout=15):
        return exit_status_of(self.console, timeout)

    def close(self):
        if self.console.isalive():
            self.console.close(force=True)
        self.listener.close()
        if self.line:
            self.line.close()


class LineEndRewritingHost(HostedDoor):
    """Standard I/O mode: the door on a raw pseudo-terminal the host made, started with
    `-D {dropfile} --stdio -N {node}` and the sysop's `door_args`, in `environment`; the host
    carries the caller's bytes to it as they are and every LF of the door's output to the caller
    as CR LF. The caller's end is a socket."""

    def __init__(self, board, door_args=(), environment=ENVIRONMENT):
        folder = write_node_door32(board)
        self.master, slave = os.openpty()
        tty.setraw(slave)  # as the board makes it for a door it runs in binary mode
        self.door = subprocess.Popen([program("tardex"), "-D", str(folder / "door32.sys"), "--stdio", "-N", "1",
                                      *door_args],
                                     cwd=board, env=environment, stdin=slave, stdout=slave,
                                     stderr=subprocess.PIPE, start_new_session=True)
        os.close(slave)
        host_end, caller_end = socket.socketpair()
        self.host_end = host_end
        self.line = SocketLine(caller_end)
        self.beside = []
        self.seen = 0
        self.carried = threading.Thread(target=self._carry, daemon=True)
        self.carried.start()

    def _carry(self):
        """The host between its caller and the door, until the door lets go of the pty."""
        try:
            while True:
                ready = select.select([self.master, self.host_end], [], [])[0]
                if self.master in ready:
                    try:
                        data = os.read(self.master, 65536)
                    except OSError:
                        break
                    if not data:
                        break
                    self.host_end.sendall(with_line_ends_rewritten(data))
                if self.host_end in ready:
                    data = self.host_end.recv(65536)
                    if not data:
                        break
                    os.write(self.master, data)
        finally:
            self.host_end.close()

    def exit_status(self, timeout=15):
        status = self.door.wait(timeout=timeout)
        self.log = self.door.stderr.read()
        return status

    def close(self):
        if self.door.poll() is None:
            self.door.kill()
            self.door.wait()
        self.door.stderr.close()
        self.carried.join(timeout=5)
        os.close(self.master)
        self.line.close()
