"""The demo board called from outside, as the README shows it: `scripts/demo.sh PORT` answers on a
TCP port, call after call, each caller on a pseudo-terminal that the door takes as COM1, and the
connection ends when the door returns."""

import io
import select
import socket
import time

import pexpect

from conftest import BUILD, ENVIRONMENT_WITHOUT_COM1, SOURCE
from termscreen import render, text_rows

MENU_PROMPT = b"PLEASE SELECT AN OPTION >> "


def held_port():
    """A port the kernel picks, held bound but not listening until the test lets it go: socat,
    given its number, binds it beside the holder (both reuse the address), and no other socket on
    the machine is given it meanwhile."""
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("127.0.0.1", 0))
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


def test_the_demo_board_answers_call_after_call_and_hangs_up_when_the_door_returns(tmp_path):
    holder = held_port()
    port = holder.getsockname()[1]
    board = tmp_path / "board"
    env = dict(ENVIRONMENT_WITHOUT_COM1, TARDEX_DEMO_DIR=str(board), TARDEX_BUILD=str(BUILD))
    sysop = pexpect.spawn("sh", [str(SOURCE / "scripts" / "demo.sh"), str(port)], cwd=str(tmp_path), env=env,
                          dimensions=(25, 80), encoding=None, timeout=15)
    sysop.logfile_read = io.BytesIO()
    try:
        sysop.expect_exact(f"Answering on TCP port {port}".encode())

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
