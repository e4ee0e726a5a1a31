"""A telnet caller downloads while nobody reads the door's console: the sysop's pty is full from
the start and stays so, as with a board that starts doors with output it never reads. The caller
is served throughout; the door names the stalled screen once in tardex.err (here a pipe the test
reads, as a sysop may hand it to a logger), and once the screen is read again it is drawn anew."""

import os
import select

import pexpect

from conftest import HandedOverDoor
from lines import ANOTHER_FILE, FILE_PROMPT, LEAVING, MENU_PROMPT, PRESS_ANY_KEY, request
from termscreen import render, text_rows

REDRAW = b"\x1b[r\x1b[0m\x1b[40m\x1b[2J\x1b[H"


def fill(pty_path):
    """Writes to the console's pty from the door's side until it takes no more."""
    fd = os.open(pty_path, os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
    try:
        while True:
            os.write(fd, b"." * 4096)
    except BlockingIOError:
        pass
    finally:
        os.close(fd)


def log_lines(fd, timeout):
    """What comes down the tardex.err pipe within the timeout, once something has come."""
    ready, _, _ = select.select([fd], [], [], timeout)
    return os.read(fd, 65536).decode().splitlines() if ready else []


def test_a_caller_downloads_while_the_door_s_console_is_never_read(board, tmp_path):
    os.mkfifo(board / "tardex.err")
    log = os.open(board / "tardex.err", os.O_RDONLY | os.O_NONBLOCK)
    door = HandedOverDoor(board, lambda fd: ["--socket", str(fd)])
    try:
        door.beside = []  # the console is not read
        fill(os.readlink(f"/proc/{door.console.pid}/fd/1"))

        # The caller gets the title and the menu at once; the screen is given up on once it has
        # taken nothing for a few seconds, and named in one line.
        door.answer(PRESS_ANY_KEY, b" ")
        door.wait(MENU_PROMPT)
        lines = log_lines(log, 20)
        assert len(lines) == 1 and " ERROR 24 at line " in lines[0], lines
        assert lines[0].endswith("PRINTER NOT ONLINE: the sysop's screen took no output for 5 seconds: the "
                                 "door's output to it is dropped until it takes some again")

        door.caller.send(b"d\r")
        door.wait(FILE_PROMPT)
        request(door, b"starfall.zip", at_file_prompt=True)
        inbox = tmp_path / "inbox"
        inbox.mkdir()
        assert door.caller.receive_with_rz(inbox, beside=[]) == 0
        assert (inbox / "STARFALL.ZIP").stat().st_size == 154210
        door.wait(ANOTHER_FILE)

        # Read again, the screen is drawn in full as the caller has it, the status lines below.
        door.console.expect_exact(REDRAW, timeout=10)
        door.console.expect_exact(ANOTHER_FILE, timeout=10)
        try:
            while True:
                door.console.read_nonblocking(65536, timeout=0.5)
        except pexpect.TIMEOUT:
            pass
        redrawn = text_rows(render((REDRAW + door.console.before + ANOTHER_FILE + door.console.buffer).decode("utf-8")))
        # The sysop's text window holds what the caller's screen holds, line for line (it stands
        # a row higher, as it always does), and the status lines are below it.
        filled = lambda rows: [row for row in rows if row.strip()]
        assert filled(redrawn[:23]) == filled(text_rows(door.caller.screen())[:24])
        assert "YOUR FILE TRANSFER" in "".join(redrawn) and "[F10]=Return to BBS" in redrawn[24]
        assert redrawn[23].startswith(" JANE CALLER ")

        door.caller.send(b"x\r")
        door.wait(LEAVING)
        door.beside = [door.output]
        assert door.exit_status() == 0
        assert log_lines(log, 0) == []  # named once, and no more
    finally:
        door.close()
        os.close(log)
