"""The demo board called from outside, as the README shows it: `scripts/demo.sh PORT` answers
telnet calls on a TCP port of this machine's loopback (or the address given after the port), call after call,
each caller handed to the door as its standard input and output, and the connection ends when the
door returns."""

import io
import select
import socket
import threading
import time

import pexpect
import pytest

from conftest import BUILD, ENVIRONMENT_WITHOUT_COM1, SOURCE
from termscreen import render, text_rows

MENU_PROMPT = b"PLEASE SELECT AN OPTION >> "


def held_port(host="127.0.0.1"):
    """A port the kernel picks, held bound but not listening until the test lets it go: socat,
    given its number, binds it beside the holder (both reuse the address), and no other socket on
    the machine is given it meanwhile."""
    holder = socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET)
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind((host, 0))
    return holder


def call(port, deadline=10):
    """Connects as soon as the board listens."""
    end = time.monotonic() + deadline
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=1)
        except ConnectionRefusedError:
            if time.monotonic() > end:
                raise
            select.select([], [], [], 0.05)


def read_until(connection, text, timeout=15):
    received = b""
    end = time.monotonic() + timeout
    while text not in received:
        left = end - time.monotonic()
        assert left > 0, f"the caller never saw {text!r}; last bytes: {received[-300:]!r}"
        ready, _, _ = select.select([connection], [], [], left)
        if ready:
            chunk = connection.recv(65536)
            if not chunk:
                return received, True
            received += chunk
    return received, False


def listening_addresses(port):
    """The local addresses of the sockets that listen on `port`, as /proc/net/tcp and tcp6 list them."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as rows:
            for row in list(rows)[1:]:
                local, state = row.split()[1], row.split()[3]
                address, _, hex_port = local.partition(":")
                if state == "0A" and int(hex_port, 16) == port:
                    found.append(address)
    return found


def drained(console):
    """Reads the sysop's console as it comes, so that the door never waits on it."""
    stop = threading.Event()

    def read():
        while not stop.is_set():
            try:
                console.read_nonblocking(65536, timeout=0.2)
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                return

    thread = threading.Thread(target=read, daemon=True)
    thread.start()
    return stop, thread


# netkit telnet in character mode, as a caller types into it: every key goes at once, Enter as CR
# NUL in binary mode, and its answers to the door's telnet requests must not reach the door as keys.
@pytest.mark.parametrize("host, utf8", [(None, False), ("::1", True)])
def test_a_telnet_client_gets_a_clean_session_from_the_demo_port(tmp_path, host, utf8):
    holder = held_port(host or "127.0.0.1")
    port = holder.getsockname()[1]
    env = dict(ENVIRONMENT_WITHOUT_COM1, TARDEX_DEMO_DIR=str(tmp_path / "board"), TARDEX_BUILD=str(BUILD))
    if utf8:
        env["UTF8"] = "1"
    sysop = pexpect.spawn("sh", [str(SOURCE / "scripts" / "demo.sh"), str(port), *([host] if host else [])],
                          cwd=str(tmp_path), env=env,
                          dimensions=(25, 80), encoding=None, timeout=15)
    caller = None
    try:
        sysop.expect_exact(f"Answering telnet calls on {host or '127.0.0.1'} port {port}".encode())
        # Only callers on this machine, unless HOST names another address.
        end = time.monotonic() + 10
        while not listening_addresses(port) and time.monotonic() < end:
            select.select([], [], [], 0.05)  # socat binds the port just after the script's last words
        assert listening_addresses(port) == ["0100007F" if not host else "0" * 24 + "01000000"]
        stop, reader = drained(sysop)
        caller = pexpect.spawn("telnet", ["-8", host or "127.0.0.1", str(port)], env=env, dimensions=(25, 80),
                               encoding=None, timeout=15)
        caller.logfile_read = io.BytesIO()
        for cue, keys in ((b"<<<Press any Key>>>", b" "), (MENU_PROMPT, b"d\r"),
                          (b"Enter The Filename or  Q to Quit", b"nosuch.zip\r")):
            caller.expect_exact(cue)
            caller.send(keys)
        caller.expect_exact(b"<<<Press any Key>>>")
        encoding = "utf-8" if utf8 else "cp437"
        rows = text_rows(render(caller.logfile_read.getvalue().decode(encoding)))
        assert rows[11].strip() == "Sorry nosuch.zip was not found"
        caller.send(b" ")
        caller.expect_exact(b"Enter The Filename or  Q to Quit")
        caller.send(b"q\r")
        caller.expect_exact(MENU_PROMPT)
        caller.send(b"x\r")
        # The door returns, the call ends, and telnet ends with it.
        caller.expect_exact(b"Connection closed by foreign host.")
        caller.expect(pexpect.EOF)
        leaving = "\u00ab Leaving Tape D/L Door".encode(encoding)
        assert leaving in caller.logfile_read.getvalue()
        stop.set()
        reader.join(timeout=5)
    finally:
        if caller is not None:
            caller.close(force=True)
        sysop.terminate(force=True)
        holder.close()


def test_the_demo_board_answers_call_after_call_and_hangs_up_when_the_door_returns(tmp_path):
    holder = held_port()
    port = holder.getsockname()[1]
    board = tmp_path / "board"
    env = dict(ENVIRONMENT_WITHOUT_COM1, TARDEX_DEMO_DIR=str(board), TARDEX_BUILD=str(BUILD))
    sysop = pexpect.spawn("sh", [str(SOURCE / "scripts" / "demo.sh"), str(port)], cwd=str(tmp_path), env=env,
                          dimensions=(25, 80), encoding=None, timeout=15)
    sysop.logfile_read = io.BytesIO()
    try:
        sysop.expect_exact(f"Answering telnet calls on 127.0.0.1 port {port}".encode())

        first = call(port)
        read_until(first, b"<<<Press any Key>>>")
        first.sendall(b" ")
        read_until(first, MENU_PROMPT)
        sysop.expect_exact(MENU_PROMPT)
        rows = text_rows(render(sysop.logfile_read.getvalue().decode("utf-8", "replace")))
        assert rows[23][1:12] == "JANE CALLER" and rows[23][59:65] == "(9600)"
        first.sendall(b"X\r")
        received, closed = read_until(first, b"\x00" * 64, timeout=15)  # read to the end of the call
        assert closed, "the connection stayed open after the door returned"
        assert b"Returning to Kestrel Archive BBS" in received
        first.close()

        # The next caller gets the door afresh; hanging up at the title ends that session too. The
        # board serves one call at a time, so a third caller is answered only once it has.
        second = call(port)
        read_until(second, b"<<<Press any Key>>>")
        second.close()
        third = call(port)
        received, closed = read_until(third, b"<<<Press any Key>>>", timeout=20)
        assert not closed and b"<<<Press any Key>>>" in received
        third.close()
    finally:
        sysop.terminate(force=True)
        holder.close()
