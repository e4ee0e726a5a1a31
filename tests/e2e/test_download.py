"""Downloads for real: the demo board's TAPE restores from its tar volumes, the demo batch files
send with lrzsz over the caller's pseudo-terminal, and rz on the other side receives."""

import os
import select
import struct
import subprocess
import time

import pexpect

from conftest import program
from termscreen import render, text_rows

MENU_PROMPT = b"PLEASE SELECT AN OPTION >> "
FILE_PROMPT = b"Enter The Filename or  Q to Quit"
PROTOCOL_PROMPT = b"SELECT  PROTOCOL OR Q TO QUIT"
PRESS_ANY_KEY = b"<<<Press any Key>>>"
RECEIVE_NOW = b"activate your recieve Key Now!"
ANOTHER_FILE = b"Do you wish to D/L another file? "
USER_RECORD = 2  # Jane Caller's number in the demo caller file


def catalogue_line(name, ext, size):
    return f"{name:<8}.{ext:<3}{size:>11}  12-01-92  10:00a\r\n".encode()


def expected_contents(name, size):
    """What make-tapes.sh puts on tape for a file: its name on a line, then every byte value."""
    data = name.encode() + b"\n"
    data += bytes(range(256)) * (size // 256 + 1)
    return data[:size]


def stock_tapes(board, files):
    """Catalogue 1 and volume 1 of the board hold `files`, a list of (name, ext, size)."""
    (board / "TLIST1.TXT").write_bytes(b"".join(catalogue_line(n, e, s) for n, e, s in files))
    (board / "tape-contents.txt").write_text("".join(f"1\t{n}.{e}\t{s}\n" for n, e, s in files))
    subprocess.run(["sh", str(board / "make-tapes.sh"), str(board)], check=True, stdout=subprocess.DEVNULL)


def user_counters(board, number=USER_RECORD):
    data = (board / "rbbs" / "USERS").read_bytes()
    record = data[(number - 1) * 128: number * 128]
    files, bytes_a, bytes_b = struct.unpack_from("<fff", record, 89)
    (word,) = struct.unpack_from("<h", record, 122)
    return files, bytes_a, bytes_b, word


def drain_console(door):
    """Reads what the door wrote to the sysop's console, so that it never blocks on a full pty."""
    while True:
        try:
            door.console.read_nonblocking(65536, timeout=0)
        except (pexpect.TIMEOUT, pexpect.EOF):
            return


class Caller:
    """Waits on the caller's line for texts in the order they are expected, keeping the sysop's
    console read meanwhile."""

    def __init__(self, door):
        self.door = door
        self.line = door.line
        self.seen = 0

    def wait(self, text, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            at = self.line.received.find(text, self.seen)
            if at >= 0:
                self.seen = at + len(text)
                return
            left = deadline - time.monotonic()
            assert left > 0, f"caller never saw {text!r}; last bytes: {self.line.received[-300:]!r}"
            drain_console(self.door)
            self.line.read_some(min(left, 0.1))

    def answer(self, cue, data):
        self.wait(cue)
        self.line.send(data)

    def since(self, mark):
        return self.line.received[mark:]


def leave(caller):
    """Answers X to the last question. The tail of the protocol's last frame is dropped when the
    batch file ends, so the first answer is taken as typed."""
    caller.line.send(b"x\r")
    caller.wait(b"Leaving Tape D/L Door", timeout=5)


def request(caller, name, protocol):
    """From the title screen to the moment the batch file starts; returns the caller's screen as
    it stood with the estimate shown."""
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.answer(MENU_PROMPT, b"d\r")
    caller.answer(FILE_PROMPT, name + b"\r")
    caller.answer(PROTOCOL_PROMPT, protocol + b"\r")
    caller.wait(b"\x1b[21H\x1b[1C" + b" " * 75)  # the prompt's rows are blanked: the estimate stands
    estimate_screen = render(caller.line.received[:caller.seen])
    caller.wait(b"READY TO SEND")
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.wait(RECEIVE_NOW)
    return estimate_screen


def test_a_zmodem_download_arrives_byte_for_byte_and_is_counted(board, door_factory, tmp_path):
    # The demo board as it stands: its catalogue, its tape volume 1, its TAPE and ztapeup.
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    estimate_screen = request(caller, b"starfall.zip", b"z")
    # The caller's side of the transfer: rz on the line's other end, until the sender is done.
    inbox = tmp_path / "inbox"
    inbox.mkdir()
    rz = subprocess.run(["rz", "-q", "-y"], stdin=door.line.master, stdout=door.line.master, cwd=inbox,
                        stderr=subprocess.PIPE, timeout=60)
    assert rz.returncode == 0, rz.stderr
    mark = len(door.line.received)
    caller.seen = mark
    caller.wait(ANOTHER_FILE)
    after_transfer = caller.since(mark)

    expected = expected_contents("STARFALL.ZIP", 154210)
    assert (inbox / "STARFALL.ZIP").read_bytes() == expected
    assert (board / "restored" / "games" / "STARFALL.ZIP").read_bytes() == expected
    # rz may still be reading when the result screen goes out (when its closing handshake needs a
    # second try it drops what it reads), so the success screen is checked where the sysop sees it.
    drain_console(door)
    assert b"\x1b[5;32mYOUR FILE TRANSFER" in door.local_output()
    # The caller file says 20000 bytes were fetched today before the door.
    assert b"TODAYS D/L STATS ARE :  1 DOWNLOADS       174210 TOTAL BYTES " in after_transfer
    # 154210 bytes at 2400 by Zmodem: 12.05 minutes, 12 in tenths, and two more.
    rows = text_rows(estimate_screen)
    assert rows[6][36:48] == "starfall.zip" and rows[7][36:42] == "154210"
    assert rows[8][36:43] == "Zmodem " and rows[9][36:40] == " 14 "

    files, bytes_a, bytes_b, word = user_counters(board)
    assert files == before[0] + 1 and word == before[3] + 1
    assert bytes_a == before[1] + 174210 and bytes_b == before[2] + 174210
    assert not (board / "protocols" / "transfer.bad").exists()

    leave(caller)
    assert door.exit_status() == 0


def test_a_transfer_the_caller_cancels_fails_and_counts_nothing(board, door_factory):
    stock_tapes(board, [("GAMES", "ZIP", 70000)])
    before = (board / "rbbs" / "USERS").read_bytes()
    door = door_factory(board)
    caller = Caller(door)
    request(caller, b"GAMES.ZIP", b"z")
    # Instead of receiving, the caller's program cancels: sz gives up and the batch file leaves
    # its marker.
    deadline = time.monotonic() + 30
    while ANOTHER_FILE not in door.line.received[caller.seen:]:
        assert time.monotonic() < deadline, door.line.received[-300:]
        door.line.send(b"\x18" * 8)
        drain_console(door)
        door.line.read_some(0.3)
    after = door.line.received[caller.seen:]
    assert b"\x1b[5;31mSORRY, YOUR FILE TRANSFER" in after
    assert b"TODAYS D/L STATS ARE :  0 DOWNLOADS       0 TOTAL BYTES " in after
    assert not (board / "protocols" / "transfer.bad").exists()
    assert (board / "rbbs" / "USERS").read_bytes() == before
    leave(caller)
    assert door.exit_status() == 0


def test_a_local_start_copies_the_file_into_downloads(board, door_factory):
    stock_tapes(board, [("README", "TXT", 3000)])
    before = (board / "rbbs" / "USERS").read_bytes()
    door = door_factory(board, args=["LOCAL"], remote=False)
    door.wait_local(PRESS_ANY_KEY)
    door.press(b" ")
    door.wait_local(MENU_PROMPT)
    door.press(b"d\r")
    door.wait_local(FILE_PROMPT)
    door.press(b"readme.txt\r")
    door.wait_local(PROTOCOL_PROMPT)
    door.press(b"x\r")
    door.wait_local(b"READY TO SEND")
    door.wait_local(PRESS_ANY_KEY)
    door.press(b" ")
    door.wait_local(ANOTHER_FILE)
    assert (board / "downloads" / "README.TXT").read_bytes() == expected_contents("README.TXT", 3000)
    assert (board / "rbbs" / "USERS").read_bytes() == before
    door.press(b"x\r")
    assert door.exit_status() == 0


def test_eight_nodes_updating_one_record_lose_nothing(tmp_path):
    users = tmp_path / "USERS"
    users.write_bytes(bytes(range(256)) + bytes(128))  # three records; the third all zeros
    tool = program("record_downloads")
    nodes = [subprocess.Popen([tool, str(users), "3", "200", "1000"]) for _ in range(8)]
    assert [node.wait(timeout=60) for node in nodes] == [0] * 8
    data = users.read_bytes()
    assert data[:256] == bytes(range(256))
    files, bytes_a, bytes_b = struct.unpack_from("<fff", data, 256 + 89)
    (word,) = struct.unpack_from("<h", data, 256 + 122)
    assert (files, word) == (1600, 1600)
    assert bytes_a == bytes_b == 1600 * 1000
    untouched = bytearray(data[256:])
    untouched[89:101] = bytes(12)
    untouched[122:124] = bytes(2)
    assert bytes(untouched) == bytes(128)
