"""Downloads for real: the demo board's TAPE restores from its tar volumes, the demo batch files
send with lrzsz over the caller's pseudo-terminal, and rz on the other side receives."""

import os
import signal
import sqlite3
import struct
import subprocess

import pytest

from conftest import expected_contents, program, user_counters
from lines import (ANOTHER_FILE, FILE_PROMPT, MENU_PROMPT, PRESS_ANY_KEY, PROTOCOL_PROMPT, Caller, download, leave,
                   live_processes, request, wait_for_text)
from termscreen import text_rows

# The start of the sender's first header, which asks for a receiver.
SENDERS_ZRQINIT = b"**\x18B00"


def catalogue_line(name, ext, size):
    return f"{name:<8}.{ext:<3}{size:>11}  12-01-92  10:00a\r\n".encode()


def stock_tapes(board, files):
    """Catalogue 1 and volume 1 of the board hold `files`, a list of (name, ext, size)."""
    (board / "TLIST1.TXT").write_bytes(b"".join(catalogue_line(n, e, s) for n, e, s in files))
    (board / "tape-contents.txt").write_text("".join(f"1\t{n}.{e}\t{s}\n" for n, e, s in files))
    subprocess.run(["sh", str(board / "make-tapes.sh"), str(board)], check=True, stdout=subprocess.DEVNULL)


def shows_success(caller):
    """The caller's own screen shows the success picture."""
    rows = text_rows(caller.line.screen())
    return any("YOUR FILE TRANSFER" in row for row in rows) and any("WAS  SUCCESSFUL" in row for row in rows)


def test_a_zmodem_download_arrives_byte_for_byte_and_is_counted(board, door_factory, tmp_path):
    # The demo board as it stands: its catalogue, its tape volume 1, its TAPE and ztapeup.
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    inbox = tmp_path / "inbox"
    estimate_screen, after_transfer = download(caller, inbox, b"starfall.zip")

    expected = expected_contents("STARFALL.ZIP", 154210)
    assert (inbox / "STARFALL.ZIP").read_bytes() == expected
    assert (board / "restored" / "games" / "STARFALL.ZIP").read_bytes() == expected
    # The result reaches the caller's own screen, whatever rz did with the sender's "OO".
    assert b"\x1b[5;32mYOUR FILE TRANSFER" in after_transfer
    assert shows_success(caller)
    # The caller file says 20000 bytes were fetched today before the door: the day's figure counts
    # them, the record gains the file alone.
    assert b"TODAYS D/L STATS ARE :  1 DOWNLOADS       174210 TOTAL BYTES " in after_transfer
    # 154210 bytes at 9600 by Zmodem: 3.15 minutes, 3.2 in tenths, and two more.
    rows = text_rows(estimate_screen)
    assert rows[6][36:48] == "starfall.zip" and rows[7][36:42] == "154210"
    assert rows[8][36:43] == "Zmodem " and rows[9][36:41] == " 5.2 "

    files, bytes_a, bytes_b, word = user_counters(board)
    assert files == before[0] + 1 and word == before[3] + 1
    assert bytes_a == before[1] + 154210 and bytes_b == before[2] + 154210
    assert not (board / "protocols" / "transfer.bad").exists()

    # The first answer after the transfer is the caller's answer.
    leave(caller)
    assert door.exit_status() == 0


def test_y_after_a_download_asks_for_the_next_file_at_once(board, door_factory, tmp_path):
    stock_tapes(board, [("GAMES", "ZIP", 70000), ("NOTES", "TXT", 20000)])
    door = door_factory(board)
    caller = Caller(door)
    inbox = tmp_path / "inbox"
    download(caller, inbox, b"games.zip")
    assert shows_success(caller)
    mark = len(caller.line.received)
    caller.line.send(b"y\r")
    caller.wait(FILE_PROMPT, timeout=5)
    assert ANOTHER_FILE not in caller.since(mark)
    _, after_second = download(caller, inbox, b"notes.txt", at_file_prompt=True)
    assert shows_success(caller)
    assert b"TODAYS D/L STATS ARE :  2 DOWNLOADS       110000 TOTAL BYTES " in after_second
    assert (inbox / "GAMES.ZIP").read_bytes() == expected_contents("GAMES.ZIP", 70000)
    assert (inbox / "NOTES.TXT").read_bytes() == expected_contents("NOTES.TXT", 20000)
    leave(caller)
    assert door.exit_status() == 0


def test_a_transfer_the_caller_cancels_fails_and_counts_nothing(board, door_factory):
    stock_tapes(board, [("GAMES", "ZIP", 70000)])
    before = (board / "rbbs" / "USERS").read_bytes()
    door = door_factory(board)
    caller = Caller(door)
    request(caller, b"GAMES.ZIP", b"z")
    # Instead of receiving, the caller's program cancels as soon as sz asks for a receiver: sz
    # gives up and the batch file leaves its marker.
    started = caller.seen
    caller.wait(SENDERS_ZRQINIT)
    door.line.send(b"\x18" * 8)
    caller.wait(ANOTHER_FILE, timeout=30)
    after = door.line.received[started:]
    assert b"\x1b[5;31mSORRY, YOUR FILE TRANSFER" in after
    assert b"TODAYS D/L STATS ARE :  0 DOWNLOADS       0 TOTAL BYTES " in after
    assert not (board / "protocols" / "transfer.bad").exists()
    assert (board / "rbbs" / "USERS").read_bytes() == before
    leave(caller)
    assert door.exit_status() == 0


def test_a_marker_left_from_before_does_not_fail_the_next_transfer(board, door_factory, tmp_path):
    # A door killed before its batch file's marker was tested left one behind.
    (board / "protocols" / "transfer.bad").write_bytes(b"")
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    inbox = tmp_path / "inbox"
    _, after_transfer = download(caller, inbox, b"starfall.zip")
    assert (inbox / "STARFALL.ZIP").read_bytes() == expected_contents("STARFALL.ZIP", 154210)
    assert b"\x1b[5;32mYOUR FILE TRANSFER" in after_transfer
    assert b"TODAYS D/L STATS ARE :  1 DOWNLOADS       174210 TOTAL BYTES " in after_transfer
    assert user_counters(board)[1] == before[1] + 154210
    assert not (board / "protocols" / "transfer.bad").exists()
    leave(caller)
    assert door.exit_status() == 0
    with sqlite3.connect(board / "tardex.db") as db:
        assert db.execute("SELECT file, bytes, succeeded, outcome FROM downloads").fetchall() == [
            ("STARFALL.ZIP", 154210, 1, "sent")]


def test_a_caller_who_hangs_up_mid_transfer_leaves_an_interrupted_row(board, door_factory):
    # sz has asked for a receiver and is waiting when the line drops.
    stock_tapes(board, [("ORBIT", "ISO", 1000000)])
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    request(caller, b"orbit.iso", b"z")
    caller.wait(SENDERS_ZRQINIT)
    caller.line.hang_up()
    assert door.exit_status(timeout=30) == 0
    assert user_counters(board) == before
    with sqlite3.connect(board / "tardex.db") as db:
        assert db.execute("SELECT file, bytes, succeeded, outcome FROM downloads").fetchall() == [
            ("ORBIT.ISO", 1000000, 0, "interrupted")]
    report = subprocess.run([program("tardex"), "--report", "1"], cwd=board, capture_output=True, timeout=30)
    assert report.returncode == 0, report.stderr
    assert f"Total{0:>14}{1:>8}{0:>14}" in report.stdout.decode(), report.stdout.decode()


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


def live_group_members(group):
    """The processes of a process group that still run."""
    return [number for number, fields in live_processes() if int(fields[2]) == group]


class NamedPipe:
    """A named pipe that a program writes into and the test reads on its descriptor. The test holds
    a writing end too, so that the pipe shows no end of file before the program has written."""

    def __init__(self, path):
        os.mkfifo(path)
        self.reading = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.writing = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        self.received = b""

    def fileno(self):
        return self.reading

    def take(self):
        self.received += os.read(self.reading, 4096)
        return True

    def close(self):
        os.close(self.reading)
        os.close(self.writing)


def hang_in(board, program):
    """Replaces TAPE or ztapeup with a program that never ends: a shell waiting on a sleep. The
    shell names itself on the pipe returned once the sleep is started."""
    pipe = board / "hanging.pipe"
    announced = NamedPipe(pipe)
    path = board / ("tape/TAPE" if program == "TAPE" else "protocols/ztapeup")
    path.write_text(f"#!/bin/sh\nsleep 600 &\necho $$ > '{pipe}'\nwait\n")
    path.chmod(0o755)
    return announced


@pytest.mark.parametrize("program", ["TAPE", "ztapeup"])
@pytest.mark.parametrize("ending", ["hang-up", "SIGTERM"])
def test_a_program_that_hangs_ends_with_the_session_and_leaves_nothing_running(board, door_factory,
                                                                                program, ending):
    announced = hang_in(board, program)
    door = door_factory(board)
    caller = Caller(door)
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.answer(MENU_PROMPT, b"d\r")
    caller.answer(FILE_PROMPT, b"starfall.zip\r")
    caller.answer(PROTOCOL_PROMPT, b"z\r")
    if program == "ztapeup":
        caller.answer(PRESS_ANY_KEY, b" ")
    try:
        wait_for_text(b"\n", announced, [door.output, caller.line], who=f"the test, waiting for {program} to start,")
    finally:
        announced.close()
    group = int(announced.received)
    # The program has a process group of its own, the shell and its sleep in it.
    assert os.getpgid(group) == group != os.getpgid(door.console.pid)
    assert len(live_group_members(group)) == 2

    if ending == "hang-up":
        caller.line.hang_up()
    else:
        os.kill(door.console.pid, signal.SIGTERM)
    assert door.exit_status(timeout=10) == 0
    assert live_group_members(group) == []
    local = door.local_output()
    if ending == "hang-up":
        assert b"Carrier Dropped - Returning to Kestrel Archive BBS" in local
    # The sysop's terminal is handed back as it was.
    assert local.endswith(b"\x1b[r\x1b[0m\x1b[?25h\x1b[25;1H\r\n")
    assert b"YOUR FILE TRANSFER" not in caller.line.received
