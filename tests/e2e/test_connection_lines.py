"""The door on the lines of today's boards: a connected socket it is handed by number, reached by a
real telnet client (Python's telnetlib), and its own standard input and output, on a pty as a
board makes one and on a socket as inetd and systemd give one."""

import fcntl
import os
import random
import subprocess
import tarfile
import termios

import pytest

from conftest import ENVIRONMENT, HandedOverDoor, program, set_lines
from lines import (ANOTHER_FILE, FILE_PROMPT, LEAVING, MENU_PROMPT, PRESS_ANY_KEY, CallerLine, InTurn, live_processes,
                   receive_by_zmodem, request)
from telnet_caller import BINARY, DO, ECHO, NAWS, SGA, WILL, TelnetCaller
from termscreen import text_rows

def full_of_0xff(size):
    """Bytes that a telnet line must carry with care: a third of them 0xFF, runs of it (IAC IAC on
    the wire is itself doubled), and CR NUL, CR LF, XON and XOFF among them."""
    rng = random.Random(11)
    data = bytearray()
    while len(data) < size:
        data += rng.choice([b"\xff", b"\xff\xff", b"\xff\xff\xff\xff", b"\r\0", b"\r\n", b"\x11\x13",
                            b"\xff\xfd\x01", bytes([rng.randrange(256)]), bytes([rng.randrange(256)])])
    return bytes(data[:size])


def stock_file(board, name, data):
    """Catalogue 1 lists the file, and tape volume 1 holds it."""
    stem, ext = name.split(".")
    (board / "TLIST1.TXT").write_bytes(f"{stem:<8}.{ext:<3}{len(data):>11}  12-01-92  10:00a\r\n".encode())
    source = board / "tape" / name
    source.write_bytes(data)
    with tarfile.open(board / "tape" / "volumes" / "1.tar", "w") as tape:
        tape.add(source, arcname=name)
    source.unlink()


def running_in(board):
    """Processes still running with their current folder in the board (the door's children run in
    its folders)."""
    found = []
    for number, _ in live_processes():
        try:
            folder = os.readlink(f"/proc/{number}/cwd")
        except OSError:
            continue
        if folder.startswith(str(board)):
            found.append((number, open(f"/proc/{number}/cmdline", "rb").read()))
    return found


@pytest.fixture
def socket_door(board):
    doors = []

    def start(*extra):
        door = HandedOverDoor(board, lambda fd: ["--socket", str(fd), *extra])
        doors.append(door)
        return door

    yield start
    for door in doors:
        door.close()


def test_a_telnet_caller_is_greeted_browses_and_leaves(board, socket_door):
    door = socket_door()
    door.answer(PRESS_ANY_KEY, b" ")
    door.answer(MENU_PROMPT, b"1\r")
    door.wait(b"Golf Pro: 18 holes on three courses,")
    # What a BBS terminal expects: the door echoes, needs no go-ahead, sends 8 bits and reads 8
    # bits, and asks for the window size; telnetlib (agreeing as a terminal would) saw it all.
    assert {(WILL, ECHO), (WILL, SGA), (WILL, BINARY), (DO, BINARY), (DO, NAWS)} <= set(door.caller.negotiated)
    rows = text_rows(door.caller.screen())
    assert any("Golf Pro" in row for row in rows)
    # Nothing of the negotiation stands on the caller's screen.
    assert b"\xff" not in door.caller.received
    door.caller.send(b"q\r")
    door.answer(MENU_PROMPT, b"x\r")
    door.wait(LEAVING)
    assert door.exit_status() == 0
    # The door has closed its descriptor; the connection was the board's, and the board's copy
    # is gone too, so the caller sees the end.
    assert door.caller.closed_by_door()


@pytest.mark.parametrize("switches", [(), ("--utf8",)], ids=["code page 437", "UTF-8 caller"])
def test_a_download_full_of_0xff_arrives_byte_for_byte_over_telnet(board, socket_door, tmp_path, switches):
    # A UTF-8 caller's transfer is never converted.
    data = full_of_0xff(120_000)
    stock_file(board, "IACS.BIN", data)
    door = socket_door(*switches)
    request(door, b"iacs.bin")
    inbox = tmp_path / "inbox"
    inbox.mkdir()
    assert door.caller.receive_with_rz(inbox, beside=[door.output]) == 0
    assert (inbox / "IACS.BIN").read_bytes() == data
    door.wait(ANOTHER_FILE)
    assert b"TODAYS D/L STATS ARE :  1 DOWNLOADS" in door.caller.received[door.caller.seen - 400:]
    assert not (board / "protocols" / "transfer.bad").exists()
    door.caller.send(b"x\r")
    door.wait(LEAVING)
    assert door.exit_status() == 0
    assert running_in(board) == []


@pytest.mark.parametrize("when", ["at a prompt", "during a transfer"])
def test_a_caller_who_closes_the_connection_ends_the_door_and_leaves_nothing_running(board, socket_door,
                                                                                     tmp_path, when):
    stock_file(board, "BIG.BIN", full_of_0xff(900_000))  # within the daily limit
    set_lines(board / "CALLINFO.BBS", {31: "38400"})  # and within the caller's time
    before = (board / "rbbs" / "USERS").read_bytes()
    door = socket_door()
    if when == "at a prompt":
        door.answer(PRESS_ANY_KEY, b" ")
        door.wait(MENU_PROMPT)
    else:
        request(door, b"big.bin")
        inbox = tmp_path / "inbox"
        inbox.mkdir()
        assert door.caller.receive_with_rz(inbox, beside=[door.output], hang_up_after=100_000) is None
        assert running_in(board) != [], "the transfer was under way"
    door.caller.close()
    assert door.exit_status(timeout=5) == 0  # well within the time a program may stay quiet
    assert running_in(board) == []
    assert (board / "rbbs" / "USERS").read_bytes() == before  # nothing was counted
    assert b"Carrier Dropped - Returning to Kestrel Archive BBS" in door.log.getvalue()


class PtyCaller(CallerLine, InTurn):
    """The caller's side of a pty a board made for the door: the master end. The door has the
    slave as its standard input and output; the test keeps a copy to look at its settings, so
    the slave is always held."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.received = b""
        self.who = "caller"
        self.line = self  # what the caller waits on is the master itself
        self.seen = 0


def take_as_controlling_terminal():
    """In the door's new session, the pty on its standard input becomes the session's terminal, as
    a board that starts its doors with forkpty makes it."""
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


@pytest.mark.parametrize("controlling", [False, True], ids=["a pty", "the door's controlling terminal"])
def test_the_same_download_over_standard_io_on_a_pty(board, tmp_path, controlling):
    data = full_of_0xff(120_000)
    stock_file(board, "IACS.BIN", data)
    caller = PtyCaller()
    before = termios.tcgetattr(caller.slave)
    door = subprocess.Popen([program("tardex"), "--stdio"], cwd=board, env=ENVIRONMENT, stdin=caller.slave,
                            stdout=caller.slave, stderr=subprocess.PIPE, start_new_session=controlling,
                            preexec_fn=take_as_controlling_terminal if controlling else None)
    try:
        caller.answer(PRESS_ANY_KEY, b" ")
        during = termios.tcgetattr(caller.slave)
        assert not during[3] & (termios.ICANON | termios.ECHO | termios.ISIG | termios.IEXTEN)
        caller.answer(MENU_PROMPT, b"d\r")
        caller.wait(FILE_PROMPT)
        request(caller, b"iacs.bin", at_file_prompt=True)
        inbox = tmp_path / "inbox"
        inbox.mkdir()
        status, errors = receive_by_zmodem(caller, inbox)
        assert status == 0, errors
        assert (inbox / "IACS.BIN").read_bytes() == data
        caller.wait(ANOTHER_FILE)
        caller.send(b"x\r")
        caller.wait(LEAVING)
        assert door.wait(timeout=15) == 0
    finally:
        if door.poll() is None:
            door.kill()
    # The board's pty is as the board made it, and the board's log says why there was no screen.
    after = termios.tcgetattr(caller.slave)
    assert after[3] == before[3] and after[1] == before[1]
    assert b"tardex: no local screen" in door.stderr.read()
    assert running_in(board) == []


def test_standard_io_on_a_socket_as_inetd_gives_it(board):
    """inetd and a systemd socket unit with Accept=yes: the connection on 0, 1 and 2 alike, telnet
    asked for with --telnet. Nothing the door or its programs write to standard error reaches the
    caller."""
    caller = TelnetCaller()
    connection = caller.board_end
    door = subprocess.Popen([program("tardex"), "--stdio", "--telnet"], cwd=board, env=ENVIRONMENT,
                            stdin=connection, stdout=connection, stderr=connection)
    caller.handed_over()
    try:
        caller.answer(PRESS_ANY_KEY, b" ")
        caller.answer(MENU_PROMPT, b"x\r")
        caller.wait(LEAVING)
        assert door.wait(timeout=15) == 0
    finally:
        if door.poll() is None:
            door.kill()
    assert caller.closed_by_door()
    assert (WILL, ECHO) in caller.negotiated
    assert b"no local screen" not in caller.received
    caller.close()


def test_the_sysops_screen_is_the_console_named(board):
    """Standard I/O is the caller's, so the sysop watches on the terminal --console names, and his
    keys work there: F10 sends the caller back to the board."""
    console = CallerLine(who="the sysop")  # a terminal the door opens by its name, as it opens COM1
    caller = TelnetCaller()
    connection = caller.board_end
    door = subprocess.Popen([program("tardex"), "--stdio", "--telnet", "--console", console.device],
                            cwd=board, env=ENVIRONMENT, stdin=connection, stdout=connection,
                            stderr=subprocess.PIPE)
    caller.handed_over()
    try:
        caller.answer(PRESS_ANY_KEY, b" ", beside=[console])
        caller.wait(MENU_PROMPT, beside=[console])
        console.read_until(MENU_PROMPT, beside=[caller])
        console.send(b"\x1b[21~")
        caller.wait(b"Sysop has requested that you return to ", beside=[console])
        assert door.wait(timeout=15) == 0
    finally:
        if door.poll() is None:
            door.kill()
        console.hang_up()
    assert door.stderr.read() == b""  # a screen there is: nothing to log
    caller.close()


def test_a_utf8_terminal_is_recognised_and_served_in_utf8(board, socket_door):
    door = socket_door("--detect-utf8")
    # A UTF-8 terminal moves one column for the two-byte character between the two questions.
    door.wait(b"\x1b[6n\xc3\xa9\x1b[6n")
    door.caller.send(b"\x1b[3;1R\x1b[3;2R")
    door.answer(PRESS_ANY_KEY, b" ")
    door.answer(MENU_PROMPT, b"x\r")
    door.wait(LEAVING)
    assert door.exit_status() == 0
    shown = door.caller.received.decode("utf-8")  # it all decodes: no code page 437 byte came
    assert "\u00ab Leaving Tape D/L Door" in shown
    assert "\u2593" in shown or "\u2588" in shown or "\u2550" in shown
