"""A batch taken by download links: two files picked from one wildcard list, the caller picks W,
and curl takes each link off his screen. Each file counts the moment its link completes, as a
batch by Zmodem counts what rz kept: one ledger row a file with the batch's mark, the record and
the day's counts gaining exactly what arrived."""

import re
import sqlite3

from conftest import expected_contents, set_lines, user_counters
from lines import ANOTHER_FILE, FILE_PROMPT, MENU_PROMPT, PRESS_ANY_KEY, PROTOCOL_PROMPT, Caller, leave
from termscreen import render, text_rows
from test_batch import BATCH_CHOICE, SIZES, pick_from_list
from test_find import PAGE_PROMPT
from test_web import curl, wait_for
from test_web_door import WAITING, web_board  # noqa: F401 (the fixture)

NAMES = ["MAZERUN.ZIP", "MEMCHK.COM"]  # of the games and the utilities volumes


def ledger_rows(board):
    with sqlite3.connect(board / "tardex.db") as db:
        return db.execute("SELECT id, file, bytes, protocol, outcome, batch FROM downloads ORDER BY id").fetchall()


def to_links(caller):
    """From the batch screen to the links' waiting screen by W; returns the menu's rows and each
    file's address, in the batch's order."""
    caller.line.send(b"y\r")
    caller.wait(PROTOCOL_PROMPT)
    caller.wait(b"{ }")
    menu = text_rows(render(caller.line.received[:caller.seen]))
    caller.line.send(b"w\r")
    caller.wait(WAITING, timeout=30)
    rows = text_rows(caller.line.screen())
    assert "YOUR DOWNLOAD LINKS" in rows[0], "\n".join(rows)
    # Two rows a file: its address, then its name and size.
    links = [rows[3 + 2 * i].strip() for i in range(len(NAMES))]
    for i, name in enumerate(NAMES):
        assert links[i].endswith("/" + name) and name in rows[4 + 2 * i], "\n".join(rows)
    return menu, links


def links_for_both(board, door_factory):
    """A caller who picks both files from a wildcard's list and takes them by links; returns the
    door, the caller and the links."""
    door = door_factory(board)
    caller = Caller(door)
    pick_from_list(caller, b"m*.*", NAMES)
    _, links = to_links(caller)
    return door, caller, links


def test_a_batch_of_two_is_taken_by_two_links_and_counted_file_by_file(web_board, door_factory):
    board, server = web_board
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    pick_from_list(caller, b"m*.*", NAMES)
    menu, links = to_links(caller)
    assert any("(Y) Ymodem  (Z) Zmodem  (M) Zmax  (W) Web link" in row for row in menu), "\n".join(menu)
    for link in links:
        assert link.startswith(server.base + "/")
    mark = len(caller.line.received)
    for link, name in zip(links, NAMES):
        status, _, body = curl(link)
        assert status == 200 and body == expected_contents(name, SIZES[name])
    caller.wait(ANOTHER_FILE, timeout=30)
    total = sum(SIZES[name] for name in NAMES)
    after = caller.since(mark)
    assert f"2 OF 2 FILES SENT, {total} BYTES".encode() in after
    assert f"TODAYS D/L STATS ARE :  2 DOWNLOADS       {20000 + total} TOTAL BYTES ".encode() in after
    rows = ledger_rows(board)
    assert [(file, size, protocol, outcome) for _, file, size, protocol, outcome, _ in rows] == [
        (name, SIZES[name], "web", "sent") for name in NAMES]
    assert {batch for *_, batch in rows} == {rows[0][0]}
    files, bytes_a, bytes_b, word = user_counters(board)
    assert (files, word) == (before[0] + 2, before[3] + 2)
    assert bytes_a == before[1] + total and bytes_b == before[2] + total
    # Each link served its file once.
    assert all(curl(link)[0] == 404 for link in links)
    leave(caller)
    assert door.exit_status() == 0


def test_one_link_taken_and_the_caller_giving_up_counts_that_one(web_board, door_factory):
    board, _ = web_board
    before = user_counters(board)
    door, caller, links = links_for_both(board, door_factory)
    first = NAMES[0]
    status, _, body = curl(links[0])
    assert status == 200 and body == expected_contents(first, SIZES[first])
    # Counted the moment its link completed, before the caller gives up on the other.
    wait_for(lambda: any(outcome == "sent" for *_, outcome, _ in ledger_rows(board)), "the first file's row")
    assert user_counters(board)[0] == before[0] + 1
    mark = len(caller.line.received)
    caller.line.send(b"q")
    caller.wait(ANOTHER_FILE, timeout=30)
    assert f"1 OF 2 FILES SENT, {SIZES[first]} BYTES".encode() in caller.since(mark)
    assert curl(links[1])[0] == 404
    rows = ledger_rows(board)
    assert [(file, protocol, outcome) for _, file, _, protocol, outcome, _ in rows] == [
        (NAMES[0], "web", "sent"), (NAMES[1], "web", "failed")]
    assert {batch for *_, batch in rows} == {rows[0][0]}
    files, bytes_a, _, word = user_counters(board)
    assert (files, word, bytes_a) == (before[0] + 1, before[3] + 1, before[1] + SIZES[first])
    leave(caller)
    assert door.exit_status() == 0


def test_a_hang_up_while_the_links_wait_keeps_what_arrived(web_board, door_factory):
    board, _ = web_board
    before = user_counters(board)
    door, caller, links = links_for_both(board, door_factory)
    assert curl(links[0])[0] == 200
    wait_for(lambda: any(outcome == "sent" for *_, outcome, _ in ledger_rows(board)), "the first file's row")
    caller.line.hang_up()
    assert door.exit_status(timeout=30) == 0
    assert curl(links[1])[0] == 404
    assert [(file, outcome) for _, file, _, _, outcome, _ in ledger_rows(board)] == [
        (NAMES[0], "sent"), (NAMES[1], "interrupted")]
    assert user_counters(board)[0] == before[0] + 1


def test_a_batch_of_more_links_than_a_screen_holds_is_told_why_there_is_no_link(web_board, door_factory):
    board, _ = web_board
    set_lines(board / "CALLINFO.BBS", {13: "0", 14: "50"})  # room for a long batch today
    door = door_factory(board)
    caller = Caller(door)
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.answer(MENU_PROMPT, b"d\r")
    caller.answer(FILE_PROMPT, b"*.*\r")
    caller.answer(PAGE_PROMPT, b"1-12\r")
    caller.wait(BATCH_CHOICE)
    screen = text_rows(render(caller.line.received[:caller.seen]))
    total = next(row for row in screen if "Total: " in row)
    taken = int(re.search(r"Total: (\d+) files", total).group(1))
    assert taken > 9, "\n".join(screen)
    caller.line.send(b"y\r")
    caller.wait(PROTOCOL_PROMPT)
    caller.wait(b"{ }")
    menu = text_rows(render(caller.line.received[:caller.seen]))
    assert any(f"No web link for {taken} files: at most 9 a batch" in row for row in menu), "\n".join(menu)
    assert any("(Y) Ymodem  (Z) Zmodem  (M) Zmax" in row for row in menu)
    assert not any("(W)" in row for row in menu)
    caller.line.send(b"w\r")  # a wrong key: the menu comes again
    caller.wait(PROTOCOL_PROMPT)
    caller.line.send(b"q\r")
    caller.wait(MENU_PROMPT)
    assert ledger_rows(board) == []


def test_a_line_that_rewrites_line_ends_offers_the_batch_its_links_first(web_board, door_factory):
    board, _ = web_board
    door = door_factory(board, env={"TARDEX_LINE_ENDS": "rewritten"})
    caller = Caller(door)
    pick_from_list(caller, b"m*.*", NAMES)
    menu, links = to_links(caller)
    assert any("(W) Web link  (Z) Zmodem  (M) Zmax" in row for row in menu), "\n".join(menu)
    # The reason stands whole on its row, within the screen's width.
    assert any(row.strip() == "Xmodem sends one file at a time; no Ymodem: the board turns every LF into CR LF"
               for row in menu), "\n".join(menu)
    assert len(links) == 2
    caller.line.send(b"q")
    caller.wait(ANOTHER_FILE, timeout=30)
    assert [outcome for *_, outcome, _ in ledger_rows(board)] == ["failed", "failed"]
