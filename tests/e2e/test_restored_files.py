"""What the caller gets is what the door names and counts: a file without an extension fetched
however a list shows it, a file that changed on its volume after the index checked and counted at
the size it arrives with, and a download in the ledger from its start, whatever ends the door."""

import os
import re
import signal
import sqlite3
import subprocess

import pytest

from conftest import expected_contents, program, user_counters
from lines import ANOTHER_FILE, FILE_PROMPT, MENU_PROMPT, PRESS_ANY_KEY, PROTOCOL_PROMPT, Caller, download, leave, request
from termscreen import render, text_rows
from test_download import SENDERS_ZRQINIT, shows_success
from test_find import PAGE_PROMPT, fetch_by_zmodem, number_of


def stock_volume_one(board, files):
    """Volume 1 (a tar) holds `files`, a list of (name, size, description); tardex-index makes the
    catalogues and lists from the volumes as they then stand."""
    (board / "tape-contents.txt").write_text(
        "".join(f"1\t{name}\t{size}\t1994-03-01\t{description}\n" for name, size, description in files))
    subprocess.run(["sh", str(board / "make-tapes.sh"), str(board)], check=True, stdout=subprocess.DEVNULL)


def ledger_rows(board):
    with sqlite3.connect(board / "tardex.db") as db:
        return db.execute("SELECT file, bytes, succeeded, outcome FROM downloads ORDER BY id").fetchall()


def error_log(board):
    path = board / "tardex.err"
    return path.read_bytes().decode("cp437") if path.exists() else ""


COWSAY = ("COWSAY", 4242, "A cow that says what you type")


@pytest.mark.parametrize("answer, listed", [
    (b"cowsay", None),       # typed as the lists show it
    (b"COWSAY.", None),      # typed with the dot of a blank extension
    (b"cow*", "COWSAY"),     # a wildcard's list
    (b"/says what", "COWSAY"),  # a word search's list
])
def test_a_file_without_an_extension_is_fetched_however_it_is_named(board, door_factory, tmp_path, answer, listed):
    stock_volume_one(board, [COWSAY, ("COWBELL.TXT", 300, "More cow bell")])
    assert f"{'COWSAY':<8} {'':<3}{4242:>11}  03-01-94".encode() in (board / "TLIST1.TXT").read_bytes()
    door = door_factory(board)
    caller = Caller(door)
    inbox = tmp_path / "inbox"
    if listed is None:
        download(caller, inbox, answer)
    else:
        caller.answer(PRESS_ANY_KEY, b" ")
        caller.answer(MENU_PROMPT, b"d\r")
        caller.answer(FILE_PROMPT, answer + b"\r")
        caller.wait(PAGE_PROMPT)
        rows = text_rows(render(caller.line.received[:caller.seen]))
        caller.line.send(number_of(rows, listed) + b"\r")
        caller.wait(PROTOCOL_PROMPT)
        fetch_by_zmodem(caller, inbox)
    assert shows_success(caller)
    assert (inbox / "COWSAY").read_bytes() == expected_contents("COWSAY", 4242)
    # The tape utility was given the name as catalogued, and the ledger keeps it so.
    assert (board / "restored" / "games" / "COWSAY").read_bytes() == expected_contents("COWSAY", 4242)
    assert ledger_rows(board) == [("COWSAY", 4242, 1, "sent")]
    assert error_log(board) == ""
    leave(caller)
    assert door.exit_status() == 0


def replace_on_volume(board, name, size):
    """The volume's file is replaced by one of `size` bytes with no new index, as a sysop who
    updated a tape and forgot the index would leave it."""
    volume = board / "tape" / "volumes" / "1.tar"
    unpacked = board / "unpacked"
    unpacked.mkdir()
    members = subprocess.run(["tar", "-tf", str(volume)], check=True, capture_output=True, text=True).stdout.split()
    subprocess.run(["tar", "-xf", str(volume), "-C", str(unpacked)], check=True)
    (unpacked / name).write_bytes(expected_contents(name, size))
    subprocess.run(["tar", "-cf", str(volume), "-C", str(unpacked), *members], check=True)


# The demo caller may fetch 1,024,000 bytes a day and has fetched 20,000 before the door.
@pytest.mark.parametrize("size", [1000, 200000])
def test_a_file_that_changed_on_its_volume_is_counted_at_the_size_sent(board, door_factory, tmp_path, size):
    replace_on_volume(board, "STARFALL.ZIP", size)
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    inbox = tmp_path / "inbox"
    estimate_screen, after_transfer = download(caller, inbox, b"starfall.zip")
    # Listed and estimated at the catalogue's size; sent, counted and recorded at its own.
    assert text_rows(estimate_screen)[7][36:42] == "154210"
    assert (inbox / "STARFALL.ZIP").read_bytes() == expected_contents("STARFALL.ZIP", size)
    assert b"\x1b[5;32mYOUR FILE TRANSFER" in after_transfer
    assert f"TODAYS D/L STATS ARE :  1 DOWNLOADS       {20000 + size} TOTAL BYTES ".encode() in after_transfer
    files, bytes_a, bytes_b, word = user_counters(board)
    assert (files, bytes_a, bytes_b, word) == (before[0] + 1, before[1] + size, before[2] + size, before[3] + 1)
    assert ledger_rows(board) == [("STARFALL.ZIP", size, 1, "sent")]
    # The sysop reads the difference once.
    log = error_log(board).splitlines()
    assert len(log) == 1 and f"STARFALL.ZIP of volume 1 was restored at {size} bytes, not the catalogue's 154210" \
        in log[0], log
    leave(caller)
    assert door.exit_status() == 0


def test_a_file_that_grew_past_the_allowance_is_refused_before_anything_is_sent(board, door_factory):
    replace_on_volume(board, "STARFALL.ZIP", 1100000)
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.answer(MENU_PROMPT, b"d\r")
    caller.answer(FILE_PROMPT, b"starfall.zip\r")
    caller.answer(PROTOCOL_PROMPT, b"z\r")
    # The notice the allowance gives a file of that size, then the request again; no transfer.
    caller.wait(b"Sorry STARFALL.ZIP was 1100000 bytes.")
    caller.wait(b"Your Daily KB Limit is only  1024000 bytes.")
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.wait(FILE_PROMPT)
    assert b"READY TO SEND" not in caller.line.received
    assert user_counters(board) == before
    assert ledger_rows(board) == [("STARFALL.ZIP", 1100000, 0, "failed")]
    log = error_log(board).splitlines()
    assert len(log) == 1 and "was restored at 1100000 bytes, not the catalogue's 154210" in log[0], log
    caller.line.send(b"q\r")
    caller.answer(MENU_PROMPT, b"x\r")
    assert door.exit_status() == 0


def test_a_restore_that_leaves_no_file_sends_nothing_and_says_why(board, door_factory):
    # The volume lost the file since the index: the tape utility finds it nowhere.
    volume = board / "tape" / "volumes" / "1.tar"
    subprocess.run(["tar", "--delete", "-f", str(volume), "STARFALL.ZIP"], check=True)
    door = door_factory(board)
    caller = Caller(door)
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.answer(MENU_PROMPT, b"d\r")
    caller.answer(FILE_PROMPT, b"starfall.zip\r")
    caller.answer(PROTOCOL_PROMPT, b"z\r")
    caller.wait(b"SORRY, YOUR FILE TRANSFER")
    caller.wait(ANOTHER_FILE)
    assert b"READY TO SEND" not in caller.line.received
    assert ledger_rows(board) == [("STARFALL.ZIP", 154210, 0, "failed")]
    log = error_log(board)
    restored = board / "restored" / "games" / "STARFALL.ZIP"
    assert re.search(rf"RESTORE {re.escape(str(restored))} /V=1 ended with exit status [1-9]\d* and left no file at",
                     log), log
    leave(caller)
    assert door.exit_status() == 0


def test_a_door_killed_mid_transfer_leaves_an_interrupted_row(board, door_factory):
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    request(caller, b"starfall.zip", b"z")
    caller.wait(SENDERS_ZRQINIT)
    # While sz waits for a receiver the row is in the ledger already.
    assert ledger_rows(board) == [("STARFALL.ZIP", 154210, 0, "interrupted")]
    os.kill(door.console.pid, signal.SIGKILL)
    door.exit_status(timeout=10)
    assert door.console.signalstatus == signal.SIGKILL
    assert user_counters(board) == before
    assert ledger_rows(board) == [("STARFALL.ZIP", 154210, 0, "interrupted")]
    report = subprocess.run([program("tardex"), "--report", "1"], cwd=board, capture_output=True, timeout=30)
    assert report.returncode == 0, report.stderr
    assert f"Total{0:>14}{1:>8}{0:>14}" in report.stdout.decode(), report.stdout.decode()
