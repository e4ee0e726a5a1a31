"""Batches for real: several files picked from one wildcard list, restored by a TAPE that takes
several paths (a stand-in that logs its command lines and restores with tardex-tape), sent in one
run of the demo's ztapeup, received by the real rz, and counted file by file."""

import os
import re
import sqlite3

import pytest

from conftest import expected_contents, set_lines, user_counters
from lines import (ANOTHER_FILE, FILE_PROMPT, MENU_PROMPT, PRESS_ANY_KEY, PROTOCOL_PROMPT, RECEIVE_NOW, Caller,
                   leave, run_rz)
from termscreen import render, text_rows
from test_find import PAGE_PROMPT, number_of

BATCH_CHOICE = b"Your choice: "
# As the catalogues give them. On the zip volume of the Utilities a .ZIP is itself a zip holding its
# description, so TERM19.ZIP is not made of the demo's bytes.
SIZES = {"TANKWAR.ZIP": 73119, "TREKDOS.ZIP": 142650, "TETRAD.ZIP": 27005, "TERM19.ZIP": 1094,
         "MAZERUN.ZIP": 48213, "MEMCHK.COM": 4096, "MYGAME.ZIP": 31877}


def tape_that_logs(board, tape_line="tape several"):
    """TAPE as a stand-in that takes several paths: each command line goes to tape.log, then each
    path is restored by the demo's own TAPE (tardex-tape), one at a time. `tape_line` goes into
    restore.cfg (None: no restore.cfg)."""
    tape = board / "tape" / "TAPE"
    tape.rename(board / "tape" / "TAPE.one")
    tape.write_text(f"""#!/bin/sh
printf '%s\\n' "$*" >> '{board}/tape.log'
shift
for word; do case $word in /V=*) volume=$word ;; esac; done
status=0
for word; do
  case $word in /V=*) ;; *) '{board}/tape/TAPE.one' RESTORE "$word" "$volume" || status=1 ;; esac
done
exit $status
""")
    tape.chmod(0o755)
    if tape_line:
        (board / "restore.cfg").write_text(tape_line + "\n")


def tape_runs(board):
    """What the stand-in TAPE was run with, a run a line: the volume and the files' names."""
    runs = []
    for line in (board / "tape.log").read_text().splitlines():
        words = line.split()
        assert words[0] == "RESTORE" and words[-1].startswith("/V="), line
        runs.append((words[-1][3:], [os.path.basename(path) for path in words[1:-1]]))
    return runs


def pick_from_list(caller, answer, names):
    """From the title screen to the batch screen: the wildcard's list, the numbers of `names`
    answered at once. Returns the batch screen's rows."""
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.answer(MENU_PROMPT, b"d\r")
    caller.answer(FILE_PROMPT, answer + b"\r")
    caller.wait(PAGE_PROMPT)
    rows = text_rows(render(caller.line.received[:caller.seen]))
    caller.line.send(b",".join(number_of(rows, name) for name in names) + b"\r")
    caller.wait(BATCH_CHOICE)
    return text_rows(render(caller.line.received[:caller.seen]))


def to_receive(caller, choice=b"y"):
    """From the batch screen to the batch file's start, by Zmodem; returns the protocol menu's and
    the ready box's rows."""
    caller.line.send(choice + b"\r")
    caller.wait(PROTOCOL_PROMPT)
    caller.wait(b"{ }")
    menu = text_rows(render(caller.line.received[:caller.seen]))
    caller.line.send(b"z\r")
    caller.wait(b"READY TO SEND")
    caller.wait(PRESS_ANY_KEY)
    ready = text_rows(render(caller.line.received[:caller.seen]))
    caller.line.send(b" ")
    caller.wait(RECEIVE_NOW)
    return menu, ready


def receive(caller, inbox, hang_up_after=None):
    inbox.mkdir(exist_ok=True)
    mark = len(caller.line.received)

    def read():
        try:
            return os.read(caller.line.master, 65536)
        except OSError:
            return None

    received = run_rz(inbox, caller.line, read, caller.line.send, beside=[caller.door.output],
                      hang_up_after=hang_up_after)
    caller.seen = mark
    return received, mark


def ledger_rows(board):
    with sqlite3.connect(board / "tardex.db") as db:
        return db.execute("SELECT id, file, bytes, outcome, batch FROM downloads ORDER BY id").fetchall()


@pytest.mark.parametrize("tape_line", ["tape several", None])
def test_three_files_of_two_volumes_come_in_one_batch(board, door_factory, tmp_path, tape_line):
    tape_that_logs(board, tape_line)
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    names = ["MAZERUN.ZIP", "MEMCHK.COM", "MYGAME.ZIP"]
    screen = pick_from_list(caller, b"m*.*", names)
    total = sum(SIZES[name] for name in names)
    for name in names:
        row = next(row for row in screen if name in row)
        assert re.search(rf"{re.escape(name)}\s+{SIZES[name]}\s+(Games|Utilities)", row), row
    assert any(f"Total: 3 files, {total} bytes" in row for row in screen)
    assert any("at Zmodem's rate" in row for row in screen)
    # Jane has fetched 1 of her 10 files today, 20000 of her 1024000 bytes.
    assert any(f"Left after them: 6 files today" in row and f"{1024000 - 20000 - total} bytes today" in row
               for row in screen), "\n".join(screen)
    menu, ready = to_receive(caller)
    assert any("(Y) Ymodem  (Z) Zmodem  (M) Zmax" in row for row in menu)
    assert not any("(X)" in row for row in menu)
    assert any("Xmodem sends one file at a time" in row for row in menu)
    assert any(f"3 FILES, {total} BYTES" in row for row in ready)

    inbox = tmp_path / "inbox"
    (status, errors), mark = receive(caller, inbox)
    assert status == 0, errors
    caller.wait(ANOTHER_FILE)
    after = caller.since(mark)
    assert f"3 OF 3 FILES SENT, {total} BYTES".encode() in after
    assert f"TODAYS D/L STATS ARE :  3 DOWNLOADS       {20000 + total} TOTAL BYTES ".encode() in after
    for name in names:
        assert (inbox / name).read_bytes() == expected_contents(name, SIZES[name])
    if tape_line:  # one run a volume, its files in the caller's order
        assert sorted(tape_runs(board)) == [("1", ["MAZERUN.ZIP", "MYGAME.ZIP"]), ("2", ["MEMCHK.COM"])]
    else:  # a TAPE of before: one run a file
        assert tape_runs(board) == [("1", ["MAZERUN.ZIP"]), ("2", ["MEMCHK.COM"]), ("1", ["MYGAME.ZIP"])]
    # The sysop's console followed the batch.
    console = door.local_output()
    assert b"Restoring file 1 of 3" in console and b"Sending file 1 of 3" in console
    rows = ledger_rows(board)
    assert [(file, size, outcome) for _, file, size, outcome, _ in rows] == [
        (name, SIZES[name], "sent") for name in names]
    assert {batch for *_, batch in rows} == {rows[0][0]}
    files, bytes_a, bytes_b, word = user_counters(board)
    assert (files, word) == (before[0] + 3, before[3] + 3)
    assert bytes_a == before[1] + total and bytes_b == before[2] + total
    leave(caller)
    assert door.exit_status() == 0


def test_a_batch_over_the_days_files_takes_the_ones_that_fit(board, door_factory, tmp_path):
    tape_that_logs(board)
    set_lines(board / "CALLINFO.BBS", {13: "8"})  # 8 of 10 files fetched today: 2 more
    door = door_factory(board)
    caller = Caller(door)
    names = ["TETRAD.ZIP", "TANKWAR.ZIP", "TERM19.ZIP"]
    screen = pick_from_list(caller, b"t*.zip", names)
    assert any("The batch goes over your files a day" in row for row in screen), "\n".join(screen)
    assert any("Y to take the 2 that fit, Q to take none" in row for row in screen)
    left = next(row for row in screen if "TERM19.ZIP" in row)
    assert "left out: over your files a day" in left
    assert not (board / "tape.log").exists()  # nothing is restored before the caller agrees
    to_receive(caller)
    inbox = tmp_path / "inbox"
    (status, errors), mark = receive(caller, inbox)
    assert status == 0, errors
    caller.wait(ANOTHER_FILE)
    assert b"2 OF 2 FILES SENT" in caller.since(mark)
    assert sorted(os.listdir(inbox)) == ["TANKWAR.ZIP", "TETRAD.ZIP"]
    assert [(file, outcome) for _, file, _, outcome, _ in ledger_rows(board)] == [
        ("TETRAD.ZIP", "sent"), ("TANKWAR.ZIP", "sent")]
    leave(caller)
    assert door.exit_status() == 0


def test_a_file_the_receiver_does_not_keep_fails_and_the_rest_are_counted(board, door_factory, tmp_path):
    tape_that_logs(board)
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    names = ["TETRAD.ZIP", "TANKWAR.ZIP", "TERM19.ZIP"]
    pick_from_list(caller, b"t*.zip", names)
    to_receive(caller)
    inbox = tmp_path / "inbox"
    # A folder stands where the second file would land: rz skips it and sz goes on.
    (inbox / "TANKWAR.ZIP").mkdir(parents=True)
    (status, errors), mark = receive(caller, inbox)
    assert status == 0, errors
    caller.wait(ANOTHER_FILE)
    after = caller.since(mark)
    sent = SIZES["TETRAD.ZIP"] + SIZES["TERM19.ZIP"]
    assert f"2 OF 3 FILES SENT, {sent} BYTES".encode() in after
    assert b"SORRY, YOUR FILE TRANSFER" in after
    assert (inbox / "TETRAD.ZIP").read_bytes() == expected_contents("TETRAD.ZIP", SIZES["TETRAD.ZIP"])
    assert (inbox / "TERM19.ZIP").stat().st_size == SIZES["TERM19.ZIP"]
    assert [(file, outcome) for _, file, _, outcome, _ in ledger_rows(board)] == [
        ("TETRAD.ZIP", "sent"), ("TANKWAR.ZIP", "failed"), ("TERM19.ZIP", "sent")]
    files, bytes_a, _, _ = user_counters(board)
    assert files == before[0] + 2 and bytes_a == before[1] + sent
    assert not (board / "protocols" / "transfer.bad").exists()
    leave(caller)
    assert door.exit_status() == 0


def test_a_hang_up_in_the_middle_counts_what_arrived_before_it(board, door_factory, tmp_path):
    tape_that_logs(board)
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    names = ["TETRAD.ZIP", "TREKDOS.ZIP", "TERM19.ZIP"]
    pick_from_list(caller, b"t*.zip", names)
    to_receive(caller)
    inbox = tmp_path / "inbox"
    # The first file is whole at the receiver well before this much has come down.
    received, _ = receive(caller, inbox, hang_up_after=SIZES["TETRAD.ZIP"] + 60000)
    assert received is None
    caller.line.hang_up()
    assert door.exit_status(timeout=30) == 0
    assert (inbox / "TETRAD.ZIP").read_bytes() == expected_contents("TETRAD.ZIP", SIZES["TETRAD.ZIP"])
    assert [(file, outcome) for _, file, _, outcome, _ in ledger_rows(board)] == [
        ("TETRAD.ZIP", "sent"), ("TREKDOS.ZIP", "interrupted"), ("TERM19.ZIP", "interrupted")]
    files, bytes_a, _, word = user_counters(board)
    assert (files, word) == (before[0] + 1, before[3] + 1)
    assert bytes_a == before[1] + SIZES["TETRAD.ZIP"]
